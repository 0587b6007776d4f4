#pragma once

#include <QFuture>

// The system's font database (fontconfig's configuration and font list: the costliest step before a first
// text) filled on a worker, once per process; the same future at each call, finished once it is filled.
// A QGuiApplication must exist.
QFuture<void> remplirBasePolices();
