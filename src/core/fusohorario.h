#pragma once
// The local time zone of the process.

// With TZ unset, the C library reads /etc/localtime again (a stat, often a parse) on every
// conversion to or from local time, and every timestamp the database layer turns into a local
// QDateTime pays for it: about 2 µs a value, a tenth of the time of a long list. Naming that same
// default file in TZ (":/etc/localtime", the form Qt reads as "no explicit zone") keeps the
// rules loaded. A TZ that is set (even empty) is left alone. Call it first thing in main, before
// any thread starts (it changes the environment).
void FixaFusoHorarioLocal() noexcept;
