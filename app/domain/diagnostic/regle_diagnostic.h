#pragma once

#include <QList>
#include <QString>

#include "app/domain/diagnostic/diagnostic_models.h"

// One rule of the diagnostic: stateless, reads only the context; an empty list when it does not fire.
class ReglDiagnostic
{
public:
    virtual ~ReglDiagnostic() = default;
    virtual QString code() const = 0;
    virtual QList<ConseilDiagnostic> evaluer(const ContexteDiagnostic& contexte) const = 0;
};
