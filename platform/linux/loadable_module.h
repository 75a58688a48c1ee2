#pragma once

#include <QString>
#include <QStringList>

#include <dlfcn.h>

#include <memory>

namespace venkal {

// Where one of the program's own modules is: installed beside the program (<bin>/../lib/venkal/),
// else where the build tree built it (`buildPath`, empty when the build names none). Empty when
// neither is known.
QString loadableModulePath(const char* fileName, const char* buildPath);

// Opens the module at `path` for good (it is never unloaded), its symbols kept to itself; null
// with the path and the loader's message in `error` when it cannot be opened.
void* openLoadableModule(const QString& path, const char* fileName, QString& error);

// A module that cannot be used, said in the program's log.
void logUnavailableModule(const QString& error);

// Opens the module at `path` for good and asks its one entry point, `entryName`, for its table of
// functions at `revision` (the one the program was built with); null with the reason in `error`
// when the module cannot be opened, has no entry point or was built for another program.
template <class Table>
const Table* openLoadableModuleTable(const QString& path, const char* fileName, const char* entryName, int revision, QString& error)
{
    void* handle = openLoadableModule(path, fileName, error);
    if (!handle)
        return nullptr;
    using Entry = const Table* (*)(int);
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, entryName));
    if (!entry) {
        error = QStringLiteral("%1 has no entry point").arg(path);
        return nullptr;
    }
    const Table* table = entry(revision);
    if (!table)
        error = QStringLiteral("%1 was built for another program").arg(path);
    return table;
}

// A library of the system opened at the first use of what needs it rather than linked: a linked
// library, and everything it links, is mapped by every start. `functions` is null when the
// library or one of the functions is missing, and `error` then says which.
template <class Table> struct LateLoadedLibrary {
    const Table* functions = nullptr;
    QString error;
};

// Opens a library of the system by its soname, for good, its symbols kept to itself; null with
// the soname and the loader's message in `error` when it cannot be opened.
void* openSystemLibrary(const char* soname, QString& error);

// Whether the process holds the library already (opened by anyone); opens nothing.
bool systemLibraryIsLoaded(const char* soname);

// Looks `name` up in an opened library; a missing one is added to `missing`, so that one pass
// names every function the library lacks.
template <class Function> void lookUpFunction(void* handle, const char* name, Function& function, QStringList& missing)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!function)
        missing.append(QLatin1String(name));
}

// What a library that opened but lacks functions is reported as; closes it.
QString libraryLacksFunctions(void* handle, const char* soname, const QStringList& missing);

// A table of a system library's functions for systemLibrary<Table>(): `FUNCTIONS` lists them as
// FUNCTIONS(F, PREFIX) -> F(PREFIX, name) ..., each entry `name` being the library's
// `PREFIX##name`, its type the library's own declaration (a wrong signature fails to compile).
#define VENKAL_LATE_LOADED_SLOT(prefix, name) decltype(&::prefix##name) name = nullptr;
#define VENKAL_LATE_LOADED_LOOKUP(prefix, name) lookUpFunction(handle, #prefix #name, table.name, missing);
#define VENKAL_LATE_LOADED_TABLE(Table, sonameText, prefix, FUNCTIONS)                   \
    struct Table {                                                                       \
        static constexpr auto soname = sonameText;                                       \
        static void lookUpAll(void* handle, Table& table, QStringList& missing)          \
        {                                                                                \
            FUNCTIONS(VENKAL_LATE_LOADED_LOOKUP, prefix)                                 \
        }                                                                                \
        FUNCTIONS(VENKAL_LATE_LOADED_SLOT, prefix)                                       \
    };

// Opens the library of `soname` and fills a new table with `Table::lookUpAll(handle, table,
// missing)`; the table is kept for the life of the process (the library is never closed once it
// served).
template <class Table> LateLoadedLibrary<Table> loadSystemLibrary(const char* soname)
{
    LateLoadedLibrary<Table> loaded;
    void* handle = openSystemLibrary(soname, loaded.error);
    if (!handle)
        return loaded;
    auto table = std::make_unique<Table>();
    QStringList missing;
    Table::lookUpAll(handle, *table, missing);
    if (!missing.isEmpty()) {
        loaded.error = libraryLacksFunctions(handle, soname, missing);
        return loaded;
    }
    loaded.functions = table.release();
    return loaded;
}

// The process's table of `Table::soname`, loaded at the first call (thread-safe) and kept, or
// the error that says which library or function is missing.
template <class Table> const LateLoadedLibrary<Table>& systemLibrary()
{
    static const LateLoadedLibrary<Table> loaded = loadSystemLibrary<Table>(Table::soname);
    return loaded;
}

// The process's table of the module `Table` describes (its `fileName`, `entryName` and
// `revision`), opened at the first call (thread-safe) where loadableModulePath finds it, and kept;
// or the error that says why it cannot be used, logged once. `buildPath` is where this build
// made it (null when the build names none).
template <class Table> const LateLoadedLibrary<Table>& loadableModule(const char* buildPath)
{
    static const LateLoadedLibrary<Table> loaded = [buildPath] {
        LateLoadedLibrary<Table> opened;
        opened.functions = openLoadableModuleTable<Table>(
            loadableModulePath(Table::fileName, buildPath), Table::fileName, Table::entryName, Table::revision, opened.error);
        if (!opened.functions)
            logUnavailableModule(opened.error);
        return opened;
    }();
    return loaded;
}

} // namespace venkal
