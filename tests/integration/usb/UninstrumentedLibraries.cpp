// ThreadSanitizer, for this test program only: umockdev's testbed thread, GLib and libudev are
// not instrumented, so their own hand-offs (buffers freed after the worker copied them, GLib
// mutexes torn down, libudev's random seed) show up as races inside those libraries. A report
// is hidden when a frame of its racing stacks lies in one of them; the libusb backend, the
// device class and the device model run on frames of their own, with libusb (which TSan sees
// through its pthread calls) between them and the bus.

// The sanitizer runtime looks this hook up by its name.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" const char* __tsan_default_suppressions();

// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" const char* __tsan_default_suppressions() {
    return "race:libumockdev.so.0\n"
           "race:libglib-2.0.so.0\n"
           "race:libudev.so.1\n";
}
