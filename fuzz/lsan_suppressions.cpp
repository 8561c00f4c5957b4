// Linked into every fuzz target, so the suppression holds however a target
// is started (scripts/fuzz-all.sh, by hand, or by a fuzzing service), on
// top of any file LSAN_OPTIONS names.
//
// fontconfig loads its configuration once per process, the first time a
// font is looked up, and keeps what it read for the life of the process.
// On some systems 288 bytes of that load (two blocks) are no longer
// referenced at exit, and the leak check stopped every target that draws
// text on its first input. The blocks are the font library's own, made
// once, and not ours to free. The stack the leak check sees of them ends
// in the library, without a symbol, so the library is what is named.

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
