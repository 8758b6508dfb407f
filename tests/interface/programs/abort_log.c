/* A long-running program sends its stderr to a log, which makes the stream buffered. When the layer ends the process
 * (QMR with a preconditioner that has no transposed solve aborts; QMRPACK exits), the log must still say why, also when
 * stdout is a pipe that nobody reads any more and that still holds output. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tessolv/itex.h>
#include <unistd.h>

struct ending {
  const char* method;
  int dead_stdout;
  const char* line;
  int signal; /* or 0 for an exit with `status` */
  int status;
};

static const struct ending endings[] = {
    {"QMR", 0, "ERROR: Preconditioner doesn't support transposed solution.", SIGABRT, 0},
    {"QMR", 1, "ERROR: Preconditioner doesn't support transposed solution.", SIGABRT, 0},
    {"QMRPACK", 1, "ERROR: QMRPACK not available.", 0, 1},
};

/* stdout becomes a fully buffered pipe whose reading end is closed, with output still in its buffer. */
static void kill_stdout(void) {
  int ends[2];
  if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) _exit(2);
  close(ends[0]);
  close(ends[1]);
  setvbuf(stdout, NULL, _IOFBF, BUFSIZ);
  printf("output that nobody will read\n");
}

static void solve_into_a_log(const struct ending* ending, const char* log) {
  const struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  signal(SIGPIPE, SIG_DFL);
  if (!freopen(log, "w", stderr)) _exit(2);
  if (ending->dead_stdout) kill_stdout();
  int ia[] = {0, 1, 2}, ja[] = {0, 1};
  double a[] = {2, 4};
  smat* A = smat_new_from(2, 2, ia, ja, a, SMAT_GENERAL, 0);
  vec *b = vec_new_zero(2, 0), *x = vec_new_zero(2, 0);
  b->v[0] = b->v[1] = 1;
  precon_t* M = precon_new_by_name("DIAG");
  solver* method = solver_new(ending->method);
  if (!A || !b || !x || !M || !method || !precon_setup(M, A)) _exit(3);
  solver_set_precon(method, M);
  solver_solve(method, A, x, b);
  _exit(4); /* it should not have returned */
}

static int check(const struct ending* ending, const char* log) {
  const pid_t child = fork();
  if (child == 0) solve_into_a_log(ending, log);
  int status = 0;
  waitpid(child, &status, 0);

  char text[4096] = "";
  FILE* written = fopen(log, "r");
  const size_t length = written ? fread(text, 1, sizeof text - 1, written) : 0;
  text[length] = '\0';
  if (written) fclose(written);

  const int ended = ending->signal ? WIFSIGNALED(status) && WTERMSIG(status) == ending->signal
                                   : WIFEXITED(status) && WEXITSTATUS(status) == ending->status;
  const char* const pipe = ending->dead_stdout ? " with a dead stdout" : "";
  if (!ended) return printf("abort log: %s%s: the child ended otherwise (%#x)\n", ending->method, pipe, status), 1;
  if (!strstr(text, ending->line))
    return printf("abort log: %s%s: the log holds \"%s\"\n", ending->method, pipe, text), 1;
  return 0;
}

int main(void) {
  const char* const folder = getenv("TMPDIR");
  char log[4096];
  snprintf(log, sizeof log, "%s/tessolv-abort-log-XXXXXX", folder && *folder ? folder : "/tmp");
  const int file = mkstemp(log);
  if (file < 0) return perror("mkstemp"), 1;
  close(file);

  int failures = 0;
  for (size_t k = 0; k < sizeof endings / sizeof *endings; ++k) failures += check(&endings[k], log);
  unlink(log);
  if (failures == 0) puts("abort log: the lines are there");
  return failures != 0;
}
