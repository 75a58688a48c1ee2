// The property-list library is opened by its first use, not by the program's start: before it
// the process does not hold it, after it the process does, and its whole table reads a
// configuration file's dictionary. A library that opens but is another gives no table and says
// which functions it lacks.

#include "platform/linux/property_list_library.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdlib>

namespace venkal {
namespace {

TEST(PropertyListLibrary, OpensWithItsFirstUseAndReadsADictionary)
{
    EXPECT_FALSE(systemLibraryIsLoaded(PropertyListLibrary::soname)) << "held before its first use";
    const LateLoadedLibrary<PropertyListLibrary>& library = systemLibrary<PropertyListLibrary>();
    ASSERT_NE(library.functions, nullptr) << library.error.toStdString();
    EXPECT_TRUE(systemLibraryIsLoaded(PropertyListLibrary::soname));
    EXPECT_EQ(&library, &systemLibrary<PropertyListLibrary>()) << "loaded once";

    const PropertyListLibrary& plist = *library.functions;
    const QByteArray document = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>API_KEY</key><string>key-1</string><key>COUNT</key><integer>7</integer></dict></plist>)";
    plist_t root = nullptr;
    plist.from_memory(document.constData(), uint32_t(document.size()), &root);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(plist.get_node_type(root), PLIST_DICT);
    char* text = nullptr;
    plist.get_string_val(plist.dict_get_item(root, "API_KEY"), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "key-1");
    std::free(text);
    uint64_t count = 0;
    plist.get_uint_val(plist.dict_get_item(root, "COUNT"), &count);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(plist.dict_get_item(root, "CLIENT_ID"), nullptr);
    plist.free(root);

    // A library that opens but is not this one.
    const LateLoadedLibrary<PropertyListLibrary> other = loadSystemLibrary<PropertyListLibrary>("libz.so.1");
    EXPECT_EQ(other.functions, nullptr);
    EXPECT_TRUE(other.error.contains(QStringLiteral("plist_from_memory"))) << other.error.toStdString();
}

} // namespace
} // namespace venkal
