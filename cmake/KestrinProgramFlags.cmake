# What every program of the tree is compiled and linked with: frame pointers, the hardening and the
# linker. Included by the tree and by the hardening test's own small project, so that the test reads
# a program made as the tree's release programs are.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# Crash reports walk stacks through frame pointers.
add_compile_options(-fno-omit-frame-pointer)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  add_compile_options(-mno-omit-leaf-frame-pointer)
endif()
# Full RELRO and every library call bound at start, as Debian's hardening flags link: no call is
# bound while the program runs, by the dynamic linker's resolver, which saves the vector registers
# (with whatever secret was copied last) on the stack.
add_link_options(-Wl,-z,relro,-z,now)
# The rest of Debian's hardening: a stack protector on every function with an array or a local whose
# address is taken, the checked forms of the C library's string and memory calls where an object's
# size is known (FORTIFY, which needs optimisation to see sizes), and the control-flow protection
# notes where the compiler has them. Not in the sanitizer trees: the sanitizers check the same
# accesses themselves, and FORTIFY's checked calls hide them from their interceptors.
if(NOT KESTRIN_SANITIZE)
  include(CheckCXXCompilerFlag)
  add_compile_options(-fstack-protector-strong)
  add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
  check_cxx_compiler_flag(-fcf-protection KESTRIN_HAS_CF_PROTECTION)
  if(KESTRIN_HAS_CF_PROTECTION)
    add_compile_options(-fcf-protection)
  endif()
endif()
if(KESTRIN_USE_LLD)
  find_program(LLD_PROGRAM ld.lld REQUIRED)
  # 20-byte build ids, as GNU ld gives them: the crash reports name objects by them.
  add_link_options(-fuse-ld=lld -Wl,--build-id=sha1)
endif()
