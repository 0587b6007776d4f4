#pragma once

#include <QFrame>

#include "app/domain/diagnostic/diagnostic_models.h"

class Conteneur;

// The dashboard's view of one diagnostic result: the health with its icon and label, the message, and
// up to three advice whose "Voir le détail" pushes the advice's route on the router. Reads nothing else.
class CarteDiagnosticWidget final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CarteDiagnosticWidget)

public:
    // The container gives the router; it must outlive the card.
    CarteDiagnosticWidget(Conteneur& conteneur, ResultatDiagnostic resultat, QWidget* parent = nullptr);

    const ResultatDiagnostic& resultat() const { return m_resultat; }

    static QColor couleurSante(SanteTalvoMira sante);
    static QColor couleurGravite(GraviteDiagnostic gravite);
    // The background of the health icon's badge.
    static QColor couleurFond(SanteTalvoMira sante);
    static QString libelleSante(SanteTalvoMira sante);
    static QString iconeSante(SanteTalvoMira sante);

private:
    QWidget* creerEntete();
    QWidget* creerConseil(int rang, const ConseilDiagnostic& conseil);

    Conteneur& m_conteneur;
    const ResultatDiagnostic m_resultat;
};
