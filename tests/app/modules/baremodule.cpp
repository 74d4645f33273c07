// A library in the program folder that exports none of the modules' calls.

extern "C" __attribute__((visibility("default"))) int qvBareModule()
{
    return 0;
}
