/* A long-running program sends its stderr to a log, which makes the stream buffered. When the layer ends the process
 * (here QMR with a preconditioner that has no transposed solve), the log must still say why. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tessolv/itex.h>
#include <unistd.h>

static const char* const expected = "ERROR: Preconditioner doesn't support transposed solution.";

static void solve_into_a_log(const char* log) {
  const struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (!freopen(log, "w", stderr)) _exit(2);
  int ia[] = {0, 1, 2}, ja[] = {0, 1};
  double a[] = {2, 4};
  smat* A = smat_new_from(2, 2, ia, ja, a, SMAT_GENERAL, 0);
  vec *b = vec_new_zero(2, 0), *x = vec_new_zero(2, 0);
  b->v[0] = b->v[1] = 1;
  precon_t* M = precon_new_by_name("DIAG");
  solver* method = solver_new("QMR");
  if (!A || !b || !x || !M || !method || !precon_setup(M, A)) _exit(3);
  solver_set_precon(method, M);
  solver_solve(method, A, x, b);
  _exit(4); /* it should not have returned */
}

int main(void) {
  const char* const folder = getenv("TMPDIR");
  char log[4096];
  snprintf(log, sizeof log, "%s/tessolv-abort-log-XXXXXX", folder && *folder ? folder : "/tmp");
  const int file = mkstemp(log);
  if (file < 0) return perror("mkstemp"), 1;
  close(file);

  const pid_t child = fork();
  if (child == 0) solve_into_a_log(log);
  int status = 0;
  waitpid(child, &status, 0);

  char text[4096] = "";
  FILE* written = fopen(log, "r");
  const size_t length = written ? fread(text, 1, sizeof text - 1, written) : 0;
  text[length] = '\0';
  if (written) fclose(written);
  unlink(log);

  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGABRT) return printf("abort log: the child ended otherwise\n"), 1;
  if (!strstr(text, expected)) return printf("abort log: the log holds \"%s\"\n", text), 1;
  puts("abort log: the line is there");
  return 0;
}
