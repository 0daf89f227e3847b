// Options of the sanitizer runtime, built into every test program of the sanitizer build.
//
// intercept_tls_get_addr=0: the runtime of gcc 12 (as LLVM's up to 16) records the thread-local
// block of a library loaded at run time by guessing that a block starting 16 bytes past a page
// boundary carries glibc 2.19's header, and reads the two words before it as the block's start
// and size. glibc 2.25 and later have no such header: when the heap puts a block there by chance
// (libjpeg's 16-byte one, which the image library pulls in, lands there from one working folder
// and not from another) the recorded range is garbage, and LeakSanitizer's tracer dies scanning it
// at exit with "Tracer caught signal 11" after the tests have passed. Any other such block this
// runtime records with size 0 ("can't guess glibc version"), so leaving the recording off scans
// nothing less than before.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
