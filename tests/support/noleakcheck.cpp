// Linked into the sanitized build's test programs that open X windows: the
// leak checker stays off for them (see X_WINDOWS in tests/CMakeLists.txt).
extern "C" int __lsan_is_turned_off() {
    return 1;
}
