// Linked into the sanitized build's test programs that open X windows: the
// leak checker stays off for them (see X_WINDOWS in tests/CMakeLists.txt).
// The runtime looks the function up by name, so it must stay visible.
extern "C" __attribute__((visibility("default"))) int __lsan_is_turned_off() {
    return 1;
}
