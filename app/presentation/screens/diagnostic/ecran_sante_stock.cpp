/*
 * Loads the stock diagnosis of a shop, keeps it and hands it to the subclass, which draws its own
 * list. lire fetches the data without touching the screen and returns a function that stores it in
 * m_stock; construireContenu then passes m_stock to construireListe, and draws nothing while it is
 * empty. acces decides who may open the screen and also sets the flag behind valeursVisibles,
 * which subclasses consult before showing amounts.
 */
#include "app/presentation/screens/diagnostic/ecran_sante_stock.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/presentation/providers/diagnostic/diagnostic_repository_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

EcranSanteStock::EcranSanteStock(Conteneur& conteneur,
                                 const QString& titre,
                                 QString messageErreur,
                                 QWidget* parent)
    : EcranLectureBoutique(conteneur, titre, std::move(messageErreur), Actualisation::bouton, parent)
{
}

EcranSanteStock::~EcranSanteStock() = default;

std::optional<bool> EcranSanteStock::acces(Lecteur& l)
{
    const std::optional<bool> strategie =
        permissionStock(l, QStringLiteral("voir_conseils_strategiques"), QStringLiteral("finance"));
    const std::optional<bool> tableau =
        permissionStock(l, QStringLiteral("voir_tableau_bord_financier"), QStringLiteral("finance"));
    const std::optional<bool> stock = permissionStock(l, QStringLiteral("voir_stock"));
    // Refreshed at each access check; an unset answer counts as refused, so amounts are hidden.
    m_valeurs = permissionStock(l, QStringLiteral("voir_prix_achat_prp")).value_or(false);
    if (!stock)
        return std::nullopt;
    return *strategie || *tableau || *stock;
}

QCoro::Task<EcranLectureBoutique::Application> EcranSanteStock::lire(QString boutique, bool relire)
{
    const std::shared_ptr<DiagnosticRepository> diagnostic = conteneur().lire(diagnosticRepositoryProvider);
    QCoro::Task<StockDiagnostic> lecture = diagnostic->lireStockDiagnostic(boutique, relire);
    StockDiagnostic stock = co_await std::move(lecture);
    // mutable because the captured stock is moved out into m_stock; the member keeps its former
    // value until this function is run.
    co_return [this, stock = std::move(stock)]() mutable { m_stock = std::move(stock); };
}

void EcranSanteStock::oublier()
{
    m_stock.reset();
}

void EcranSanteStock::construireContenu(QVBoxLayout* colonne, QWidget* parent)
{
    if (m_stock)
        construireListe(*m_stock, colonne, parent);
}

QVBoxLayout* EcranSanteStock::carte(const QString& nom, QWidget* parent, QVBoxLayout* colonne)
{
    return carteSurface(nom, parent, colonne);
}

QLabel* EcranSanteStock::texte(const QString& contenu, const QString& nom, QWidget* parent, bool gras)
{
    return texteEcran(contenu, nom, gras ? AppTextStyles::sousTitre() : AppTextStyles::texteCourant(),
                      parent);
}
