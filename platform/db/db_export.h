#pragma once
// libsup_db is built with hidden symbols: what other targets use is marked with this.
#define SUP_DB_EXPORT __attribute__((visibility("default")))
