#pragma once

#include <QDateTime>

#include "platform/state/vue_observatrice.h"

class FluxExport;
class QLabel;
class SelecteurPeriode;

// "Centre d'export" of the active shop: the period ("selecteurPeriode", the last 30 days at first), the red
// message line ("messageExport") and the sixteen export buttons in five collapsible group cards, only
// "Caisse & Trésorerie" open at first. While no shop is active, only a centred busy indicator.
class CentreExportScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CentreExportScreen)

public:
    explicit CentreExportScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~CentreExportScreen() override;

    const QDateTime& debut() const { return m_debut; }
    const QDateTime& fin() const { return m_fin; }

private:
    void construireGroupes(QWidget* contenu, QLayout* colonne);
    void actualiserEtat();

    QDateTime m_debut;
    QDateTime m_fin;
    QString m_boutiqueId;

    FluxExport* m_flux = nullptr;
    QWidget* m_chargement = nullptr;
    QWidget* m_page = nullptr;
    SelecteurPeriode* m_selecteur = nullptr;
    QLabel* m_message = nullptr;
};
