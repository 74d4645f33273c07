// The import library's entry. The wizard and the readers come later; until then
// the library answers that nothing was imported.
extern "C" __attribute__((visibility("default"))) int DLLImport(const char*, const char*, void*)
{
    return -1;
}
