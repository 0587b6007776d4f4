#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QStringList>

struct LigneAvancement;

// One row per basket line ("ligneTraitement"): a state icon, then "name ×quantity — progress text".
class DemandeTraitementParLigne final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DemandeTraitementParLigne)

public:
    explicit DemandeTraitementParLigne(const QList<LigneAvancement>& lignes, QWidget* parent = nullptr);

    static QString texteLigne(const LigneAvancement& ligne);
};

// Asks before a request with things left is marked as processed: true only for "Terminer quand même".
QCoro::Task<bool> confirmerRestesDemande(QWidget* parent, QStringList restes);
