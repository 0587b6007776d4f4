#pragma once

#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "app/core/repositories/diagnostic/diagnostic_repository.h"
#include "app/data/models/reference/app_devise.h"
#include "platform/state/vue_observatrice.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

// The frame of the two stock-health screens: the title bar with "Actualiser" ("actualiser"), the gate
// (progress while the shop, the profile or the permissions load; "— Accès restreint —" without any of
// voir_conseils_strategiques, voir_tableau_bord_financier of finance or voir_stock of stock), the first
// load after the first frame, then the content: progress ("indicateurChargement"), the error ("erreur")
// with "Réessayer" ("reessayer"), or the screen's own list. Values need voir_prix_achat_prp of stock.
class EcranSanteStock : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EcranSanteStock)

public:
    ~EcranSanteStock() override;

    // Reads the currency then the stock health; forcer reads the stock documents again.
    QCoro::Task<> _charger(bool forcer = false);

protected:
    EcranSanteStock(Conteneur& conteneur, const QString& titre, QString messageErreur, QWidget* parent);

    // Widgets over the content, shown with access (built once).
    virtual void construireEntete(QVBoxLayout* colonne, QWidget* parent);
    // The loaded list, in the column.
    virtual void construireListe(const StockDiagnostic& stock, QVBoxLayout* colonne, QWidget* parent) = 0;

    // Builds the content again (a view filter changed).
    void afficherContenu();
    bool valeursVisibles() const { return m_valeurs; }
    const AppDevise& devise() const { return m_devise; }
    // A card ("nom") on white with rounded corners, its column returned.
    static QVBoxLayout* carte(const QString& nom, QWidget* parent, QVBoxLayout* colonne);
    static QLabel* texte(const QString& contenu, const QString& nom, QWidget* parent, bool gras = false);

private:
    void construire(Lecteur& l);

    QString m_messageErreur;
    std::optional<StockDiagnostic> m_stock;
    AppDevise m_devise;
    bool m_chargement = true;
    std::optional<QString> m_erreur;
    bool m_premierChargementDemande = false;
    bool m_valeurs = false;
    bool m_entete = false;
    QString m_etatPorte;
    QToolButton* m_actualiser = nullptr;
    QVBoxLayout* m_colonne = nullptr;
    QPointer<QWidget> m_porte;
    QPointer<QWidget> m_enteteZone;
    QPointer<QWidget> m_contenu;
};
