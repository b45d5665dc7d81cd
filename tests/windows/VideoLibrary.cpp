// A stand-in for a video library that the module imports from its library folder.
extern "C" __declspec(dllexport) int avcodec_version() {
    return 58;
}
