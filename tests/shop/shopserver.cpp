#include "shopserver.h"

#include <gtest/gtest.h>

#include <stdexcept>

ShopServerProcess::ShopServerProcess() {
    m_process.setProgram(QString::fromStdString(programPath("shopd")));
    // Port 0 leaves the choice of a free port to the server, which is why the address must be read
    // back rather than known in advance.
    m_process.setArguments({QStringLiteral("--demo"), QString::fromStdString(m_dir.path()),
                            QStringLiteral("--port"), QStringLiteral("0")});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10000)) throw std::runtime_error("shopd did not start");
    // Seeding the demo catalogue builds books; the address comes when it is served.
    QByteArray line;
    // Reads output until a newline has arrived; it gives up only after 120 s with nothing new,
    // which leaves room for slow seeding.
    while (!line.contains('\n') && m_process.waitForReadyRead(120000))
        line += m_process.readLine();
    const QByteArray marker = "http://";
    const qsizetype at = line.indexOf(marker);
    if (at < 0) throw std::runtime_error("shopd gave no address: " + line.toStdString());
    m_base = line.mid(at).trimmed().toStdString();
    if (m_base.back() != '/') m_base += '/';
}

ShopServerProcess::~ShopServerProcess() {
    // Asks the server to stop first and kills it only if it has not exited within 10 s.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
