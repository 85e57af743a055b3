#pragma once
// Writes seed inputs into a folder, one file each, as the first corpus of a libFuzzer run.
#include <QDir>
#include <QFile>
#include <QList>
#include <cstdio>

namespace sup::fuzz {

inline int writeSeedFolder(int argc, char **argv, const QList<QByteArray> &seeds)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    int n = 0;
    for (const QByteArray &seed : seeds) {
        QFile f(QStringLiteral("%1/seed%2").arg(dir).arg(n++));
        if (!f.open(QIODevice::WriteOnly) || f.write(seed) != seed.size())
            return 1;
    }
    return 0;
}

} // namespace sup::fuzz
