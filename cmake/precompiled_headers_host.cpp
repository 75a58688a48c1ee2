// The target that compiles the shared precompiled header (cmake/VenkalTargets.cmake,
// venkal_precompile_qt) needs a file of its own; it holds nothing else.
int main()
{
    return 0;
}
