! A Fortran program that reads the iterative path's results where the library leaves them, in itexInfo.
module itex_records
  use, intrinsic :: iso_c_binding, only: c_int, c_double
  implicit none
  type, bind(c) :: itex_info
    integer(c_int) :: iterations
    real(c_double) :: rel_residual
    integer(c_int) :: reserved3, nnz_factor, reserved5, reserved6
    real(c_double) :: mem_kbytes
    integer(c_int) :: unused(7)
  end type
  type(itex_info), bind(c, name='itexInfo') :: itex_last
end module

program caller
  use, intrinsic :: iso_c_binding, only: c_intptr_t
  use, intrinsic :: iso_fortran_env, only: error_unit
  use itex_records
  implicit none
  external :: tessolvinit, tessolv
  integer, parameter :: n = 200, indefinite = -2
  integer(c_intptr_t) :: handle(64)
  integer :: iparam(64), ia(n + 1), ja(2*n), i, k, error
  double precision :: a(2*n), b(n), x(n)

  k = 1
  do i = 1, n  ! the upper triangle of tridiag(-1, 3, -1)
    ia(i) = k
    ja(k) = i
    a(k) = 3
    k = k + 1
    if (i < n) then
      ja(k) = i + 1
      a(k) = -1
      k = k + 1
    end if
  end do
  ia(n + 1) = k
  b = 1
  b(1) = 2
  b(n) = 2

  itex_last%iterations = -1
  call tessolvinit(handle, indefinite, iparam)
  iparam(39) = 10  ! rows below which no level is made
  iparam(49) = 1   ! the iterative path
  call tessolv(handle, 1, 1, indefinite, 13, n, a, ia, ja, ia, 1, iparam, 0, b, x, error)
  call tessolv(handle, 1, 1, indefinite, -1, n, a, ia, ja, ia, 1, iparam, 0, b, x, error)

  if (error /= 0 .or. itex_last%iterations <= 0 .or. maxval(abs(x - 1)) > 1d-5) then
    write (error_unit, '(a)') 'caller: failed'
    error stop 1
  end if
  print '(a, i0, a)', 'caller: ', itex_last%iterations, ' steps on the iterative path'
  print '(a)', 'caller: passed'
  write (error_unit, '(a)') 'caller: done'
end program
