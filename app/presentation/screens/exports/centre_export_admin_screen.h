#pragma once

#include <QDateTime>

#include "platform/state/vue_observatrice.h"

class FluxExport;
class QLabel;
class QStackedLayout;
class SelecteurPeriode;

// "Centre d'export — Plateforme" of the operators: the period ("selecteurPeriode", the last 30 days at
// first), the red message line ("messageExport"), "Vue plateforme" (open) and "Finance plateforme" (closed)
// with their six export buttons. Every file is stored under plateforme/exports. "— Accès restreint —"
// ("etatCentreExportAdmin") for every profile but the operators.
class CentreExportAdminScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CentreExportAdminScreen)

public:
    explicit CentreExportAdminScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    const QDateTime& debut() const { return m_debut; }
    const QDateTime& fin() const { return m_fin; }

private:
    void construireGroupes(QWidget* contenu, QLayout* colonne);
    void actualiserEtat();

    QDateTime m_debut;
    QDateTime m_fin;

    FluxExport* m_flux = nullptr;
    QStackedLayout* m_pages = nullptr;
    QLabel* m_etat = nullptr;
    SelecteurPeriode* m_selecteur = nullptr;
    QLabel* m_message = nullptr;
};
