# BLAS, LAPACK, METIS and OpenMP, gathered in the target tessolv_dependencies.
find_package(BLAS REQUIRED)
find_package(LAPACK REQUIRED)
find_package(Threads REQUIRED)
find_path(METIS_INCLUDE_DIR metis.h REQUIRED)
find_library(METIS_LIBRARY NAMES metis libmetis.so.5 REQUIRED)

add_library(tessolv_dependencies INTERFACE)
target_include_directories(tessolv_dependencies SYSTEM INTERFACE ${METIS_INCLUDE_DIR})
target_link_libraries(tessolv_dependencies INTERFACE LAPACK::LAPACK BLAS::BLAS ${METIS_LIBRARY} Threads::Threads)

if(TESSOLV_THREADS)
  find_package(OpenMP REQUIRED COMPONENTS CXX)
  target_link_libraries(tessolv_dependencies INTERFACE OpenMP::OpenMP_CXX)
endif()
