// The inventory and financial report builders of PdfGenerationService.
#include <cmath>

#include "app/core/services/documents/pdf_generation_service.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/money/app_analyses_financieres.h"
#include "app/data/models/money/app_kpis_financiers.h"
#include "app/data/models/money/app_objectif.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/models/stock/app_inventaire.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/pdf/document_pdf.h"

namespace
{

using S = PdfGenerationService;

// Two decimals after a full stop, no currency or separator: "-12.50".
QString deuxDecimales(Nombre n)
{
    // QString::number ignores the system locale, so a machine set to French does not turn the full
    // stop into a comma.
    return QString::number(n.versReel(), 'f', 2);
}

// Rounds halves away from zero, as llround does: 12.5 gives "13" and -12.5 gives "-13". The
// argument must be finite and fit in 64 bits, since llround gives an unspecified result otherwise.
QString entierArrondi(double x)
{
    return QString::number(static_cast<qint64>(std::llround(x)));
}

// Puts a plus in front of a surplus so that it stands out from a shortage: a gap of 3 reads "+3".
// Zero and negative gaps go through texte() with nothing added.
QString texteEcart(Nombre ecart)
{
    return (ecart > Nombre(0) ? QStringLiteral("+") : QString()) + ecart.texte();
}

// Builds the opening shared by both reports, and the builders then append their sections to the
// returned list. It takes its colours from _couleursFixes, so reports keep one look, whereas the
// invoice asks _couleursDocument for colours based on the billing settings.
ElementsPdf enTeteRapport(const QString& nomBoutique,
                          const AppInfosFacturation& infos,
                          const std::optional<QImage>& logo,
                          const QString& titre)
{
    ElementsPdf c =
        S::_enTeteDocument(nomBoutique, S::_contactsAdresseTelephone(infos), logo, S::_couleursFixes());
    c.push_back(S::_bandeauTitre(titre, {16, true, false, Qt::white}, S::bleuPrincipal));
    return c;
}

// Lays out label and value rows without a title row. An empty width list, as the break-even table
// passes by default, leaves the column widths to tableauPdf.
ElementPdf tableSansEnTete(std::vector<ElementsPdf> rangees, std::vector<double> largeurs = {})
{
    return tableauPdf(std::move(largeurs), std::move(rangees), false, std::nullopt, S::grisClair, 0.5);
}

// Appends a title and its content together. The title is written unconditionally, so callers with
// a list that may be empty test it first; otherwise a heading would stand over an empty table.
void ajouterSection(ElementsPdf& c, const QString& titre, ElementPdf contenu)
{
    c.push_back(S::_titreSection(titre));
    c.push_back(std::move(contenu));
}

// Gives, for example, "CA : 500 / 1000 (50%)", with both amounts in the currency's format. The
// percentage is expected on a scale of 0 to 100 and is not multiplied here. Rounding means that
// 99.6 already reads "100%".
QString ligneProgression(const QString& libelle, const AppProgressionObjectif& p, const AppDevise& devise)
{
    return libelle + formaterMontant(p.realise, devise) + QStringLiteral(" / ") +
           formaterMontant(p.objectif, devise) + QStringLiteral(" (") + entierArrondi(p.pourcentage) +
           QStringLiteral("%)");
}

} // namespace

// One builder serves both rankings because the figure sits in the same field, valeur, either way.
// parMarge must match what the caller put there: true formats it as money, false rounds it to a
// whole number, so a volume of 2.5 shows as "3". Rows keep the order of the list, with no sorting
// here.
ElementPdf
PdfGenerationService::_tableTop(const QList<AppTopArticle>& articles, const AppDevise& devise, bool parMarge)
{
    // The outer braces hold the rows and the inner ones the cells of the first row, which becomes
    // the header. Rows added later need the same number of cells in the same order.
    std::vector<ElementsPdf> rangees{
        {_celluleEnTete(QStringLiteral("Article")),
         _celluleEnTete(parMarge ? QStringLiteral("Marge") : QStringLiteral("Volume"))}};
    for (const AppTopArticle& a : articles)
        rangees.push_back({_cellule(a.nom), _cellule(parMarge ? formaterMontant(a.valeur, devise)
                                                              : entierArrondi(a.valeur.versReel()))});
    return _tableRapport(std::move(rangees));
}

// The parameters are taken by value because a coroutine can outlive the caller's statement:
// references could dangle once it suspends at a co_await, while copies live in the coroutine's own
// frame.
QCoro::Task<DocumentPdf> PdfGenerationService::_construireRapportInventaire(AppInfosFacturation infos,
                                                                            AppInventaire inventaire,
                                                                            QString nomAuteur,
                                                                            QString nomBoutique)
{
    QCoro::Task<ThemePdf> chargementTheme = _chargerTheme();
    const ThemePdf theme = co_await std::move(chargementTheme);
    // The logo is requested after the theme has arrived, so the two loads run one after the other.
    // From here on nothing suspends, and the layout is built in one go. A missing logo is passed
    // on as an empty optional.
    QCoro::Task<std::optional<QImage>> chargementLogo = _chargerImageDepuisUrl(infos.logoUrl);
    const std::optional<QImage> logo = co_await std::move(chargementLogo);

    ElementsPdf c = enTeteRapport(nomBoutique, infos, logo, QStringLiteral("RAPPORT D'INVENTAIRE"));
    c.push_back(espacePdf(16));
    // The type and the author are written for every inventory; the filter and the two dates
    // between them appear when they are set.
    ElementsPdf info{textePdf(QStringLiteral("Type : ") + _libelleTypeInventaire(inventaire.type), {10})};
    // Two tests are needed: the filter may be absent, or present with no criteria in it. Either
    // way the line is left out, and the order of the tests keeps an absent filter from being
    // dereferenced.
    if (inventaire.filtre && !inventaire.filtre->estVide())
        info.push_back(
            textePdf(QStringLiteral("Filtre appliqué : ") + texteComplet(Valeur(*inventaire.filtre)), {9}));
    if (inventaire.dateCreation)
        info.push_back(textePdf(QStringLiteral("Créé le : ") + _formaterDate(*inventaire.dateCreation), {9}));
    // An inventory that has no validation date simply lacks this line; no placeholder is printed.
    if (inventaire.dateValidation)
        info.push_back(
            textePdf(QStringLiteral("Validé le : ") + _formaterDate(*inventaire.dateValidation), {9}));
    info.push_back(textePdf(QStringLiteral("Par : ") + nomAuteur, {9}));
    c.push_back(_boiteArrondie(colonnePdf(std::move(info)), grisClair, 10, false));
    c.push_back(espacePdf(20));

    // Marks a value that does not exist, as opposed to one that is zero. An article counted at 0
    // shows its zero, while one not counted yet shows the dash.
    const QString tiret = QStringLiteral("—");
    std::vector<ElementsPdf> rangees{
        {_celluleEnTete(QStringLiteral("Article")), _celluleEnTete(QStringLiteral("Théorique")),
         _celluleEnTete(QStringLiteral("Compté")), _celluleEnTete(QStringLiteral("Écart")),
         _celluleEnTete(QStringLiteral("Valorisation"))}};
    // The count, the gap and its value are tested separately, so a line can show some of them and
    // a dash for the others. The gap is read from the line as stored and is not recomputed from
    // the two quantities. Its value has two decimals and no currency, as this builder receives no
    // AppDevise.
    for (const AppLigneInventaire& l : inventaire.lignes)
        rangees.push_back({_cellule(l.nomArticle), _cellule(l.quantiteTheorique.texte()),
                           _cellule(l.quantiteComptee ? l.quantiteComptee->texte() : tiret),
                           _cellule(l.ecart ? texteEcart(*l.ecart) : tiret),
                           _cellule(l.ecartValoriseEnc ? deuxDecimales(*l.ecartValoriseEnc) : tiret)});
    // The five widths follow the order of the five header cells, with the most room for the
    // article name. Adding a column means changing the header, the rows and this list together.
    c.push_back(_tableRapport(std::move(rangees), {2.5, 1.2, 1.2, 1.0, 1.3}));

    c.push_back(espacePdf(16));
    // The total comes from the inventory and is not summed from the rows above. Without one, the
    // box shows "0.00".
    const Nombre total = inventaire.totalEcartValoriseEnc.value_or(Nombre(0));
    // Only a total strictly below zero gets rougeClair: -12.5 prints "-12.50" on it, while zero
    // counts as no loss and gets vertClair.
    ElementPdf boiteTotal = _boiteArrondie(
        textePdf(QStringLiteral("Valorisation totale des écarts : ") + deuxDecimales(total), {12, true}),
        total < Nombre(0) ? rougeClair : vertClair, 10, false);
    // Must be set before the box is moved into the list on the next line, since boiteTotal no
    // longer holds the element after that.
    boiteTotal.aDroite = true;
    c.push_back(std::move(boiteTotal));
    // The list returned by _piedConditionsVente lives until the loop ends, so its elements can be
    // moved out instead of copied.
    for (ElementPdf& e : _piedConditionsVente(infos))
        c.push_back(std::move(e));

    DocumentPdf document(theme);
    // The elements are handed over as a flow, unlike the receipt, which is added as a single page.
    document.ajouterFlux(FormatPage{}, std::move(c));
    co_return document;
}

// Lays out figures that were computed beforehand. The summary and the break-even section are
// present in every report; the other sections depend on their data and vanish with their title
// when the list is empty. Parameters are by value for the same coroutine reason as in the
// inventory report.
QCoro::Task<DocumentPdf>
PdfGenerationService::_construireRapportFinancier(QList<AppAnalyseEmploye> analyseEmployes,
                                                  AppBreakingPoint breakingPoint,
                                                  QDateTime debut,
                                                  QDateTime fin,
                                                  AppDevise devise,
                                                  QList<AppPointEvolution> evolution,
                                                  AppInfosFacturation infos,
                                                  AppKpisFinanciers kpis,
                                                  QString nomBoutique,
                                                  ObjectifsSuivis objectifs,
                                                  QString periodeLabel,
                                                  QList<AppRepartitionCategorie> repartitionCategories,
                                                  QList<AppRepartitionModePaiement> repartitionModes,
                                                  QList<AppTopArticle> topMarge,
                                                  QList<AppTopArticle> topVolume)
{
    QCoro::Task<ThemePdf> chargementTheme = _chargerTheme();
    const ThemePdf theme = co_await std::move(chargementTheme);
    QCoro::Task<std::optional<QImage>> chargementLogo = _chargerImageDepuisUrl(infos.logoUrl);
    const std::optional<QImage> logo = co_await std::move(chargementLogo);

    ElementsPdf c = enTeteRapport(nomBoutique, infos, logo, QStringLiteral("RAPPORT FINANCIER"));
    c.push_back(espacePdf(6));
    c.push_back(textePdf(periodeLabel + QStringLiteral(" — du ") + _formaterDateCourte(debut) +
                             QStringLiteral(" au ") + _formaterDateCourte(fin),
                         {10, false, true, Qt::black, AlignementTexte::Centre}));

    // Each row is a label and a value. The number of sales is a count, so it is built from plain
    // cells instead of _ligneTable, which is given the currency.
    std::vector<ElementsPdf> resume{
        _ligneTable(QStringLiteral("Chiffre d'affaires"), kpis.caEnc, devise),
        _ligneTable(QStringLiteral("Coût des ventes (COGS)"), kpis.cogsEnc, devise),
        _ligneTable(QStringLiteral("Marge brute"), kpis.margeBruteEnc, devise),
        _ligneTable(QStringLiteral("Charges"), kpis.chargesEnc, devise),
        _ligneTable(QStringLiteral("Résultat net"), kpis.resultatNetEnc, devise),
        {_cellule(QStringLiteral("Nombre de ventes")), _cellule(QString::number(kpis.nbVentes))},
        _ligneTable(QStringLiteral("Achats"), kpis.achatsEnc, devise),
        _ligneTable(QStringLiteral("Avoirs émis"), kpis.avoirsEmisEnc, devise),
        _ligneTable(QStringLiteral("Remboursements créance"), kpis.remboursementsCreanceEnc, devise),
        _ligneTable(QStringLiteral("Valeur du stock"), kpis.valeurStockEnc, devise),
        _ligneTable(QStringLiteral("Créances en cours"), kpis.creancesEnc, devise)};
    // The VAT rows come as a group: one nonzero amount is enough to show all three. With 0
    // collected and 50 paid over, the zero is printed too; with both at zero, the group is
    // dropped.
    if (kpis.tvaCollecteeEnc != Nombre(0) || kpis.tvaReverseeEnc != Nombre(0)) {
        resume.push_back(_ligneTable(QStringLiteral("TVA collectée"), kpis.tvaCollecteeEnc, devise));
        resume.push_back(_ligneTable(QStringLiteral("TVA reversée"), kpis.tvaReverseeEnc, devise));
        // This figure is calculated by the KPI object on request, unlike the other rows, which
        // read stored fields.
        resume.push_back(_ligneTable(QStringLiteral("TVA à reverser (estimation, sans TVA déductible)"),
                                     kpis.tvaAReverserEnc(), devise));
    }
    // The label column is given twice the width of the amount column.
    ajouterSection(c, QStringLiteral("Résumé"), tableSansEnTete(std::move(resume), {2, 1}));

    if (!evolution.isEmpty()) {
        std::vector<ElementsPdf> rangees{{_celluleEnTete(QStringLiteral("Période")),
                                          _celluleEnTete(QStringLiteral("CA")),
                                          _celluleEnTete(QStringLiteral("Marge"))}};
        // One row per point, in the order received, so the caller decides the chronology.
        for (const AppPointEvolution& p : evolution)
            rangees.push_back({_cellule(_formaterDateCourte(p.date)),
                               _cellule(formaterMontant(p.caEnc, devise)),
                               _cellule(formaterMontant(p.margeEnc, devise))});
        ajouterSection(c, QStringLiteral("Évolution du CA et de la marge"),
                       _tableRapport(std::move(rangees)));
    }
    // The flag passed to _tableTop has to agree with the list: true with topMarge, false with
    // topVolume. Swapping them would print quantities as money.
    if (!topMarge.isEmpty())
        ajouterSection(c, QStringLiteral("Top articles — par marge"), _tableTop(topMarge, devise, true));
    if (!topVolume.isEmpty())
        ajouterSection(c, QStringLiteral("Top articles — par volume"), _tableTop(topVolume, devise, false));
    if (!repartitionCategories.isEmpty()) {
        std::vector<ElementsPdf> rangees{
            {_celluleEnTete(QStringLiteral("Catégorie")), _celluleEnTete(QStringLiteral("CA"))}};
        for (const AppRepartitionCategorie& r : repartitionCategories)
            rangees.push_back({_cellule(r.categorie), _cellule(formaterMontant(r.montantEnc, devise))});
        ajouterSection(c, QStringLiteral("Répartition par catégorie"), _tableRapport(std::move(rangees)));
    }
    if (!analyseEmployes.isEmpty()) {
        std::vector<ElementsPdf> rangees{{_celluleEnTete(QStringLiteral("Collaborateur")),
                                          _celluleEnTete(QStringLiteral("CA")),
                                          _celluleEnTete(QStringLiteral("Ventes"))}};
        // The amount is formatted in the currency, while the number of sales stays a bare integer.
        for (const AppAnalyseEmploye& a : analyseEmployes)
            rangees.push_back({_cellule(a.nom), _cellule(formaterMontant(a.montantEnc, devise)),
                               _cellule(QString::number(a.nbVentes))});
        ajouterSection(c, QStringLiteral("Analyse par collaborateur"), _tableRapport(std::move(rangees)));
    }
    if (!repartitionModes.isEmpty()) {
        std::vector<ElementsPdf> rangees{
            {_celluleEnTete(QStringLiteral("Mode")), _celluleEnTete(QStringLiteral("Montant"))}};
        // The stored payment mode goes through _libelleMode, as on receipts and invoices, so the
        // wording is the same in all three documents.
        for (const AppRepartitionModePaiement& r : repartitionModes)
            rangees.push_back(
                {_cellule(_libelleMode(r.mode)), _cellule(formaterMontant(r.montantEnc, devise))});
        ajouterSection(c, QStringLiteral("Analyse par mode de paiement"), _tableRapport(std::move(rangees)));
    }

    // The title is pushed directly because the content varies: either one message, or a table
    // followed by a line of text.
    c.push_back(_titreSection(QStringLiteral("Seuil de rentabilité")));
    // A message replaces the whole calculation, so the table and the progress line are not shown
    // beside it.
    if (breakingPoint.message) {
        c.push_back(textePdf(*breakingPoint.message, {9}));
    } else {
        // The margin rate is a fraction and is multiplied by 100 here: 0.35 reads "35%" and 0.125
        // reads "13%". A missing rate or threshold is printed as zero.
        c.push_back(tableSansEnTete({
            _ligneTable(QStringLiteral("Charges fixes"), breakingPoint.chargesEnc, devise),
            {_cellule(QStringLiteral("Taux de marge")),
             _cellule(entierArrondi(breakingPoint.tauxMarge.value_or(0) * 100) + QLatin1Char('%'))},
            _ligneTable(QStringLiteral("CA nécessaire"), Nombre(breakingPoint.seuilEnc.value_or(0)), devise),
            _ligneTable(QStringLiteral("CA réalisé"), breakingPoint.caEnc, devise),
        }));
        c.push_back(espacePdf(6));
        // When the threshold is reached, the progression is not read. Otherwise it is printed
        // without multiplication, so it must already be on a scale of 0 to 100, unlike the margin
        // rate above; a missing one reads "0%".
        c.push_back(textePdf(breakingPoint.atteint
                                 ? QStringLiteral("Seuil de rentabilité déjà atteint sur cette période.")
                                 : QStringLiteral("Progression : ") +
                                       entierArrondi(breakingPoint.progression.value_or(0)) +
                                       QLatin1Char('%'),
                             {9}));
    }

    if (!objectifs.isEmpty()) {
        c.push_back(_titreSection(QStringLiteral("Objectifs")));
        // Each goal is paired with its tracking. Turnover and margin are tracked independently, so
        // a box may hold both lines, one, or just the heading with the dates.
        for (const auto& [objectif, suivi] : objectifs) {
            ElementsPdf bloc{textePdf(QStringLiteral("Objectif ") + objectif.periodeType +
                                          QStringLiteral(" (") + _formaterDateCourte(objectif.dateDebut) +
                                          QStringLiteral(" → ") + _formaterDateCourte(objectif.dateFin) +
                                          QLatin1Char(')'),
                                      {10, true})};
            if (suivi.ca)
                bloc.push_back(textePdf(ligneProgression(QStringLiteral("CA : "), *suivi.ca, devise), {9}));
            if (suivi.marge)
                bloc.push_back(
                    textePdf(ligneProgression(QStringLiteral("Marge : "), *suivi.marge, devise), {9}));
            // bloc is used up here; a further line for the goal must be added before this point.
            ElementPdf boite = _boiteArrondie(colonnePdf(std::move(bloc)), grisClair, 8, true);
            c.push_back(std::move(boite));
            c.push_back(espacePdf(10));
        }
    }
    for (ElementPdf& e : _piedConditionsVente(infos))
        c.push_back(std::move(e));

    DocumentPdf document(theme);
    document.ajouterFlux(FormatPage{}, std::move(c));
    co_return document;
}
