// Linked into the targets that read addresses and a broker's settings: any call that could
// resolve a name or reach the network stops the run at once, so a parser that began to resolve
// or connect shows up as a crash instead of sending traffic. The program's own definitions take
// the place of the C library's (and of a sanitizer's wrappers, which are weak).

extern "C" {

int socket(int, int, int) {
    __builtin_trap();
}
int connect(int, const void*, unsigned) {
    __builtin_trap();
}
long send(int, const void*, unsigned long, int) {
    __builtin_trap();
}
long sendto(int, const void*, unsigned long, int, const void*, unsigned) {
    __builtin_trap();
}
long sendmsg(int, const void*, int) {
    __builtin_trap();
}
int getaddrinfo(const char*, const char*, const void*, void**) {
    __builtin_trap();
}
void* gethostbyname(const char*) {
    __builtin_trap();
}

} // extern "C"
