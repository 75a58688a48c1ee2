#pragma once

#include <QString>

namespace venkal {

// Where one of the program's own modules is: installed beside the program (<bin>/../lib/venkal/),
// else where the build tree built it (`buildPath`, empty when the build names none). Empty when
// neither is known.
QString loadableModulePath(const char* fileName, const char* buildPath);

// Opens the module at `path` for good (it is never unloaded), its symbols kept to itself; null
// with the path and the loader's message in `error` when it cannot be opened.
void* openLoadableModule(const QString& path, const char* fileName, QString& error);

} // namespace venkal
