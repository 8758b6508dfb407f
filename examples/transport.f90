! Convection and diffusion along a line: an unsymmetric system, and then its adjoint with the same factor.
program transport
  use, intrinsic :: iso_c_binding, only: c_intptr_t
  implicit none
  external :: tessolvinit, tessolv
  integer, parameter :: n = 1000, unsymmetric = 11
  double precision, parameter :: stencil(-1:1) = [-1.5d0, 2.1d0, -0.5d0]
  integer(c_intptr_t) :: handle(64)
  integer :: iparam(64), ia(n + 1), ja(3*n), perm(n), i, j, k
  double precision :: a(3*n), b(n), x(0:n + 1)

  k = 1
  do i = 1, n
    ia(i) = k
    do j = max(i - 1, 1), min(i + 1, n)
      ja(k) = j
      a(k) = stencil(j - i)
      k = k + 1
    end do
  end do
  ia(n + 1) = k
  b = 1
  x = 0

  call tessolvinit(handle, unsymmetric, iparam)
  iparam(3) = 0   ! all cores
  call run(13)    ! analyse, factorize and solve
  call check('A x = b ', stencil)
  iparam(12) = 1  ! the transposed system
  call run(33)
  call check('A''x = b ', stencil(1:-1:-1))
  call run(-1)

contains

  subroutine run(phase)
    integer, intent(in) :: phase
    integer :: error
    call tessolv(handle, 1, 1, unsymmetric, phase, n, a, ia, ja, perm, 1, iparam, 0, b, x(1:n), error)
    if (error /= 0) error stop 'tessolv failed'
  end subroutine

  subroutine check(title, row)
    character(*), intent(in) :: title
    double precision, intent(in) :: row(3)
    double precision :: residual
    residual = norm2(b - row(1)*x(0:n - 1) - row(2)*x(1:n) - row(3)*x(2:n + 1))
    print '(a, " residual", es9.1)', title, residual
    if (.not. residual < 1d-10) error stop 'the residual is too large'
  end subroutine

end program
