#pragma once
// A store on each engine: a SQLite file in a temporary folder, or a fresh database of the
// PostgreSQL test cluster (skipped with the reason when there is none).
#include "store/store.h"
#include "support/pgtest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace storetest {

struct EngineStore
{
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<sup::test::PgDatabase> pg;
    sup::store::StoreSettings settings;
    std::string skip;

    static QByteArray testKey() { return QByteArray(32, '\x5a'); }

    explicit EngineStore(const std::string &engine)
    {
        if (engine == "sqlite") {
            dir = std::make_unique<QTemporaryDir>();
            settings.connection = sup::ConnectionSettings::sqlite(dir->filePath(QStringLiteral("store.db")));
        } else {
            pg = std::make_unique<sup::test::PgDatabase>(
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
            if (!pg->ok()) {
                skip = pg->skipReason();
                return;
            }
            settings.connection = sup::ConnectionSettings::postgres(QString::fromStdString(pg->connInfo()));
        }
        settings.secretKey = testKey();
    }
    bool ok() const { return skip.empty(); }
};

inline std::string engineName(const ::testing::TestParamInfo<std::string> &info)
{
    return info.param;
}

} // namespace storetest
