// The reference shop server started for a test: `shopd --demo <temp folder> --port 0`, its
// address read from its first line, stopped when the object goes.
#pragma once

#include "support/testenv.h"

#include <QProcess>
#include <string>

class ShopServerProcess {
  public:
    ShopServerProcess();
    ~ShopServerProcess();
    const std::string& base() const { return m_base; } // "http://127.0.0.1:<port>/"
    const std::string& folder() const { return m_dir.path(); }

  private:
    TempDir m_dir;
    QProcess m_process;
    std::string m_base;
};
