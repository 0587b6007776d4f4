#pragma once

#include <optional>

#include "app/core/repositories/diagnostic/diagnostic_repository.h"
#include "app/presentation/widgets/ecrans/ecran_lecture_boutique.h"

class QLabel;
class QVBoxLayout;

// The frame of the two stock-health screens: a shop-figures screen with "Actualiser", open with any of
// voir_conseils_strategiques, voir_tableau_bord_financier of finance or voir_stock of stock, whose content
// is the screen's own list. Values need voir_prix_achat_prp of stock.
class EcranSanteStock : public EcranLectureBoutique
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EcranSanteStock)

public:
    ~EcranSanteStock() override;

protected:
    EcranSanteStock(Conteneur& conteneur, const QString& titre, QString messageErreur, QWidget* parent);

    // The loaded list, in the column.
    virtual void construireListe(const StockDiagnostic& stock, QVBoxLayout* colonne, QWidget* parent) = 0;

    bool valeursVisibles() const { return m_valeurs; }
    // A card ("nom") on white with rounded corners, its column returned.
    static QVBoxLayout* carte(const QString& nom, QWidget* parent, QVBoxLayout* colonne);
    static QLabel* texte(const QString& contenu, const QString& nom, QWidget* parent, bool gras = false);

private:
    std::optional<bool> acces(Lecteur& l) override;
    // relire reads the stock documents again.
    QCoro::Task<Application> lire(QString boutique, bool relire) override;
    void oublier() override;
    void construireContenu(QVBoxLayout* colonne, QWidget* parent) override;

    std::optional<StockDiagnostic> m_stock;
    bool m_valeurs = false;
};
