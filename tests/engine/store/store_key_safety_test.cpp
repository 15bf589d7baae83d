#include <gtest/gtest.h>

#include <string>

#include "engine/store/settings_store.h"
#include "tests/engine/store/store_test_support.h"

namespace engine {
namespace {

using store_test::RawDatabase;

class StoreKeySafety : public store_test::StoreTest {};

int64_t rowCount(const std::filesystem::path& file) {
    RawDatabase db(file);
    sqlite3_stmt* stmt = nullptr;
    int64_t rows = -1;
    if (sqlite3_prepare_v2(db.handle(), "SELECT count(*) FROM settings", -1, &stmt, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        rows = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Keys and texts that would end the statement, drop the table or attach another file if they
// were ever pasted into SQL: each must stay one row holding exactly what was written.
TEST_F(StoreKeySafety, KeysAndTextsWithSqlSyntaxStayPlainData) {
    const std::string attached = (dir() / "attached.db").string();
    const std::string hostile[] = {
        "x'); DROP TABLE settings;--",
        "x\"); DROP TABLE settings;--",
        "'; ATTACH DATABASE '" + attached + "' AS a; CREATE TABLE a.t(x);--",
        "?1",
        ":key",
        "x' OR '1'='1",
    };
    {
        auto s = SettingsStore::open(storePath());
        s->setInt("coins", 5);
        for (const std::string& text : hostile) {
            s->setInt(text, 1);
            s->setString("text " + text, text);
        }
        ASSERT_TRUE(s->commit());
    }
    auto s = SettingsStore::open(storePath());
    EXPECT_EQ(s->getInt("coins"), 5);
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text);
        EXPECT_EQ(s->getInt(text), 1);
        EXPECT_EQ(s->getString("text " + text), text);
    }
    EXPECT_EQ(rowCount(storePath()), 1 + 2 * static_cast<int64_t>(std::size(hostile)));
    EXPECT_FALSE(std::filesystem::exists(attached));
    EXPECT_TRUE(store_test::errorLines().empty());
}

}  // namespace
}  // namespace engine
