#pragma once
// The client's log: the warnings and errors the libraries write through Qt's message log (a
// transport failure with Qt's own text, for instance) go, one line each with date and time, to
// a file in the client's data folder that only its owner may read. The user is shown the
// Portuguese text; the log keeps the technical one. A line never holds the session's token: it
// is blanked out should a library ever write it.
#include <QString>

namespace sup::app {

class ClientLog
{
public:
    // Opens (appending) and takes over Qt's message log; the previous handler still gets every
    // message. A log that cannot be opened leaves Qt's log as it was (isOpen() false).
    explicit ClientLog(const QString &fileName = defaultFile());
    ~ClientLog(); // gives Qt's message log back
    ClientLog(const ClientLog &) = delete;
    ClientLog &operator=(const ClientLog &) = delete;

    bool isOpen() const { return m_open; }
    const QString &fileName() const { return m_fileName; }

    // <data folder of the application>/erp-client.log
    static QString defaultFile();

private:
    QString m_fileName;
    bool m_open = false;
};

} // namespace sup::app
