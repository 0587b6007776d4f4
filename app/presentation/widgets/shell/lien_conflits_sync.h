#pragma once

#include <optional>

#include <QString>

#include "platform/state/vue_observatrice.h"

class PuceStatut;

// For a user allowed to resolve sync conflicts: a red chip ("lienConflits") "N modification(s) en
// désaccord" counting the shop's unresolved conflicts, that opens ConflitsSyncScreen; hidden without a
// shop, without the right, while unknown and at 0.
class LienConflitsSync final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LienConflitsSync)

public:
    LienConflitsSync(Conteneur& conteneur, std::optional<QString> boutiqueId, QWidget* parent = nullptr);

    static QString texte(int nombre);

private:
    PuceStatut* m_puce = nullptr;
};

// The right to resolve sync conflicts, from the current profile and permission map (empty while not
// known); always true for the owner.
bool peutResoudreConflits(Lecteur& l);
