#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

namespace tessaro::server {

// Structured log lines on standard error: time, level, event, then key=value pairs. Callers
// never pass secrets (passwords, session codes, packet contents).
enum class LogLevel { Debug, Info, Warning, Error };

using LogField = std::pair<const char *, QString>;

void logEvent(LogLevel level, const char *event, std::initializer_list<LogField> fields = {});
void setLogThreshold(LogLevel level);

}
