#pragma once
// libsup_report is built with hidden symbols: what other targets use is marked with this.
#define SUP_REPORT_EXPORT __attribute__((visibility("default")))
