/*
 * Supplies the shared pieces PDF documents are laid out from, and the last step that turns a
 * laid-out document into bytes. Small helpers turn stored codes, dates, amounts and colours into
 * text and styles; larger ones assemble these into headers, client boxes, recaps, tables and
 * footers, returned as elements for the caller to place. Element lists come in by value and are
 * moved from, and a piece with nothing to show may come back as an empty list, which can be
 * appended without a test. Theme, image and signature loading are coroutines, so their results
 * must be awaited before layout.
 */
#include "app/core/services/documents/pdf_generation_service.h"

#include "app/core/utils/texte/devise_utils.h"
#include "app/core/utils/ventes/recap_totaux.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/domain/finance/libelle_mode_paiement.h"
#include "app/domain/valeurs/couleur_documents_utils.h"
#include "platform/pdf/document_pdf.h"
#include "platform/pdf/theme_pdf.h"

const QColor PdfGenerationService::bleuPrincipal = QColor(30, 58, 138);
const QColor PdfGenerationService::jauneSecondaire = QColor(242, 183, 5);
const QColor PdfGenerationService::grisClair = QColor(243, 244, 246);
const QColor PdfGenerationService::grisFonce = QColor(17, 24, 39);
const QColor PdfGenerationService::vertClair = QColor(0xDC, 0xFC, 0xE7);
const QColor PdfGenerationService::rougeClair = QColor(0xFE, 0xE2, 0xE2);

QString PdfGenerationService::_libelleMode(const QString& mode)
{
    return libelleModePaiement(mode);
}

QString PdfGenerationService::_libelleStatutDevis(const QString& statut)
{
    // Built once, on the first call, and then shared; the language makes that first initialisation
    // thread-safe.
    static const QHash<QString, QString> libelles{
        {QStringLiteral("brouillon"), QStringLiteral("BROUILLON")},
        {QStringLiteral("envoye"), QStringLiteral("ENVOYÉ")},
        {QStringLiteral("accepte"), QStringLiteral("ACCEPTÉ")},
        {QStringLiteral("refuse"), QStringLiteral("REFUSÉ")},
        {QStringLiteral("expire"), QStringLiteral("EXPIRÉ")},
    };
    // A code outside the table is printed in capitals rather than dropped: "archive" gives
    // "ARCHIVE". The lookup is case-sensitive, and value() does not insert the missing key.
    return libelles.value(statut, statut.toUpper());
}

QString PdfGenerationService::_libelleStatutBcClient(const QString& statut)
{
    static const QHash<QString, QString> libelles{
        {QStringLiteral("brouillon"), QStringLiteral("BROUILLON")},
        {QStringLiteral("confirme"), QStringLiteral("CONFIRMÉ")},
        {QStringLiteral("converti"), QStringLiteral("CONVERTI")},
        {QStringLiteral("annule"), QStringLiteral("ANNULÉ")},
    };
    return libelles.value(statut, statut.toUpper());
}

QString PdfGenerationService::_libelleStatutBcFournisseur(const QString& statut)
{
    static const QHash<QString, QString> libelles{
        {QStringLiteral("brouillon"), QStringLiteral("BROUILLON")},
        {QStringLiteral("confirme"), QStringLiteral("CONFIRMÉ")},
        {QStringLiteral("en_cours_reception"), QStringLiteral("EN COURS DE RÉCEPTION")},
        {QStringLiteral("receptionne_totalement"), QStringLiteral("RÉCEPTIONNÉ TOTALEMENT")},
        {QStringLiteral("annule"), QStringLiteral("ANNULÉ")},
    };
    // The fallback changes case only, so an unlisted code keeps its underscores: "en_attente"
    // would print as "EN_ATTENTE". A multi-word status therefore needs its own entry above.
    return libelles.value(statut, statut.toUpper());
}

QString PdfGenerationService::_libelleTypeInventaire(const QString& type)
{
    static const QHash<QString, QString> libelles{
        {QStringLiteral("complet"), QStringLiteral("Complet")},
        {QStringLiteral("partiel"), QStringLiteral("Partiel")},
        {QStringLiteral("sporadique"), QStringLiteral("Sporadique")},
    };
    // Unlike the status labels, the fallback here is not put in capitals.
    return libelles.value(type, type);
}

QString PdfGenerationService::_formaterDate(const QDateTime& date)
{
    // Case matters in the pattern: MM is the month and mm the minutes. The date is printed in the
    // time zone it already carries, and an invalid date gives an empty string.
    return date.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString PdfGenerationService::_formaterDateCourte(const QDateTime& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

PdfGenerationService::_CouleursDocument
PdfGenerationService::_couleursDocument(const AppInfosFacturation& infos)
{
    // All three colours derive from this one value, so the text colour and the accent follow when
    // the configured colour changes.
    const quint32 argb = infos.couleurDocumentsArgb();
    return {QColor::fromRgba(argb),
            couleurTexteSurCouleurArgb(argb) == couleurBlancArgb ? QColor(Qt::white) : grisFonce,
            QColor::fromRgba(couleurAccentLisibleArgb(argb))};
}

PdfGenerationService::_CouleursDocument PdfGenerationService::_couleursFixes()
{
    return {bleuPrincipal, Qt::white, bleuPrincipal};
}

// The task is taken by value so that the coroutine frame owns it until it has finished. An
// exception thrown during the layout comes out of the first co_await, and nothing is then saved.
QCoro::Task<QByteArray> PdfGenerationService::_enregistrer(QCoro::Task<DocumentPdf> construction)
{
    const DocumentPdf document = co_await std::move(construction);
    // The document is a named local, so it stays alive in the frame while the save task is
    // awaited.
    QCoro::Task<QByteArray> enregistrement = document.enregistrer();
    QByteArray octets = co_await std::move(enregistrement);
    co_return octets;
}

QCoro::Task<ThemePdf> PdfGenerationService::_chargerTheme()
{
    // Both paths start with ":/", so the fonts are read from the Qt resources built into the
    // program, not from the disk. The regular face comes first and the bold one second.
    co_return ThemePdf::depuisFichiers(QStringLiteral(":/polices/Poppins-Regular.ttf"),
                                       QStringLiteral(":/polices/Poppins-Bold.ttf"));
}

QCoro::Task<std::optional<QImage>>
PdfGenerationService::_chargerImageDepuisUrl(std::optional<QString> adresse, TypeImagePdf type)
{
    // A missing address is handed on as it is; the loader deals with it, and the caller receives
    // whatever optional image it returns.
    QCoro::Task<std::optional<QImage>> chargement = chargerImagePdfDepuisUrl(std::move(adresse), type);
    std::optional<QImage> image = co_await std::move(chargement);
    co_return image;
}

ElementPdf PdfGenerationService::_cellule(const QString& texte)
{
    // Body cells and header cells use the same text size and the same second argument, so change
    // both helpers together to keep the rows of a table consistent.
    return cellulePdf(textePdf(texte, {8}), 6);
}

ElementPdf PdfGenerationService::_celluleEnTete(const QString& texte, QColor couleurTexte)
{
    return cellulePdf(textePdf(texte, {8, true, false, couleurTexte}), 6);
}

ElementPdf
PdfGenerationService::_ligneRecap(const QString& libelle, Nombre montant, const AppDevise& devise, bool gras)
{
    ElementPdf options;
    // Only the top and bottom margins are set: 2 below one line and 2 above the next leave 4
    // points between their texts.
    options.marges.haut = 2;
    options.marges.bas = 2;
    return boitePdf(
        lignePdf({textePdf(libelle, {9, gras}), textePdf(formaterMontant(montant, devise), {9, gras})},
                 AxePrincipal::Ecarte),
        options);
}

ElementsPdf PdfGenerationService::_recapWidgets(const QList<LigneRecapTotaux>& lignes,
                                                const AppDevise& devise)
{
    ElementsPdf elements;
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        const LigneRecapTotaux& l = lignes[i];
        // The rule sets the last line apart from those before it. Three lines give line, line,
        // rule, line; a single line gets no rule, and an empty list gives no elements.
        if (i == lignes.size() - 1 && lignes.size() >= 2)
            elements.push_back(reglePdf(0.5));
        // The sign is applied here, so a deduction is expected as a positive amount: 500 marked as
        // a deduction is formatted as -500.
        elements.push_back(_ligneRecap(l.libelle, l.deduction ? -l.montant : l.montant, devise, l.gras));
    }
    return elements;
}

ElementsPdf PdfGenerationService::_recapTicket(const QList<LigneRecapTotaux>& lignes, const AppDevise& devise)
{
    ElementsPdf elements;
    for (const LigneRecapTotaux& l : lignes) {
        // The weight of a line also decides its wording: a bold line is printed at size 11 with
        // the fixed label "TOTAL" in place of its own. Marking a second line bold would print
        // "TOTAL" twice.
        const StyleTextePdf style = l.gras ? StyleTextePdf{11, true} : StyleTextePdf{9};
        // Here the minus is put in front of the formatted text, whereas _recapWidgets negates the
        // amount before formatting.
        const QString montant =
            (l.deduction ? QStringLiteral("-") : QString()) + formaterMontant(l.montant, devise);
        elements.push_back(lignePdf(
            {textePdf(l.gras ? QStringLiteral("TOTAL") : l.libelle, style), textePdf(montant, style)},
            AxePrincipal::Ecarte));
    }
    return elements;
}

QCoro::Task<ElementsPdf> PdfGenerationService::_blocSignature(std::optional<QString> adresse,
                                                              std::optional<QDateTime> date)
{
    // Both early returns give an empty list, so a signature date is not printed unless its image
    // has been loaded.
    if (!adresse)
        co_return ElementsPdf{};
    QCoro::Task<std::optional<QImage>> chargement =
        chargerImagePdfDepuisUrl(adresse, TypeImagePdf::signature);
    const std::optional<QImage> image = co_await std::move(chargement);
    if (!image)
        co_return ElementsPdf{};
    ElementPdf cadre;
    cadre.bordure = grisClair;
    cadre.largeurBordure = 1;
    cadre.marges = MargesPdf::partout(4);
    // Without full width the border fits the image: 152 by 72 with a margin of 4 on each side
    // makes 160 by 80 inside the border.
    cadre.pleineLargeur = false;
    ElementsPdf bloc{espacePdf(20), textePdf(QStringLiteral("Signature"), {9, true}), espacePdf(4),
                     boitePdf(imagePdf(*image, 152, 72), cadre)};
    // Prints, for example, "Signé le 05/03/2024 à 07:04".
    if (date)
        bloc.push_back(textePdf(QStringLiteral("Signé le ") + _formaterDateCourte(*date) +
                                    QStringLiteral(" à ") + date->toString(QStringLiteral("HH:mm")),
                                {8}));
    // The pieces are wrapped in one column, so the result holds either no element or exactly one,
    // and the caller can place the signature as a unit.
    co_return ElementsPdf{colonnePdf(std::move(bloc))};
}

ElementsPdf PdfGenerationService::_enTeteDocument(const QString& nomBoutique,
                                                  ElementsPdf lignesContact,
                                                  const std::optional<QImage>& logo,
                                                  const _CouleursDocument& couleurs)
{
    // The shop name takes the accent colour because it is written straight on the page, while the
    // rule below uses the background colour.
    ElementsPdf gauche{textePdf(nomBoutique, {18, true, false, couleurs.accent})};
    for (ElementPdf& ligne : lignesContact)
        gauche.push_back(std::move(ligne));
    ElementsPdf enfants{colonnePdf(std::move(gauche))};
    if (logo)
        enfants.push_back(imagePdf(*logo, 70, 70));
    // The row aligns its children at the top, so a tall logo does not push the contact lines down.
    // The spacing and the rule are part of the result, and the caller need not add its own.
    return {lignePdf(std::move(enfants), AxePrincipal::Ecarte, AxeSecondaire::Debut), espacePdf(20),
            reglePdf(1, couleurs.fond), espacePdf(12)};
}

ElementPdf PdfGenerationService::_boiteClient(const QString& nom,
                                              const std::optional<QString>& email,
                                              const std::optional<QString>& telephone)
{
    ElementsPdf lignes{textePdf(QStringLiteral("Client"), {9, true}), textePdf(nom, {10})};
    // An absent field adds no line, so the box shrinks instead of leaving a gap.
    if (email)
        lignes.push_back(textePdf(*email, {9}));
    if (telephone)
        lignes.push_back(textePdf(*telephone, {9}));
    ElementPdf options;
    options.fond = grisClair;
    options.rayon = 4;
    options.marges = MargesPdf::partout(10);
    options.pleineLargeur = false;
    return boitePdf(colonnePdf(std::move(lignes)), options);
}

ElementsPdf PdfGenerationService::_notes(const QString& notes)
{
    // The heading is printed whatever the text holds, so the decision to show notes at all belongs
    // to the caller.
    return {espacePdf(20), textePdf(QStringLiteral("Notes"), {10, true}), textePdf(notes, {9})};
}

ElementsPdf PdfGenerationService::_piedConditions(ElementsPdf textes)
{
    ElementsPdf pied{espacePdf(30), reglePdf(0.5)};
    for (ElementPdf& t : textes)
        pied.push_back(std::move(t));
    return pied;
}

ElementPdf PdfGenerationService::_bandeauTitre(const QString& titre, StyleTextePdf style, QColor fond)
{
    // The style is a private copy, so centring it leaves the caller's style untouched; an
    // alignment set by the caller is overwritten.
    style.alignement = AlignementTexte::Centre;
    ElementPdf options;
    options.fond = fond;
    options.rayon = 4;
    options.marges.haut = 8;
    options.marges.bas = 8;
    return boitePdf(textePdf(titre, style), options);
}

ElementsPdf PdfGenerationService::_contactsAdresseTelephone(const AppInfosFacturation& infos)
{
    ElementsPdf contacts;
    if (infos.adresse)
        contacts.push_back(textePdf(*infos.adresse, {9}));
    if (infos.telephoneContact)
        contacts.push_back(textePdf(QStringLiteral("Tél : ") + *infos.telephoneContact, {9}));
    return contacts;
}

ElementPdf
PdfGenerationService::_boiteArrondie(ElementPdf contenu, QColor fond, double marge, bool pleineLargeur)
{
    ElementPdf options;
    options.fond = fond;
    options.rayon = 4;
    options.marges = MargesPdf::partout(marge);
    options.pleineLargeur = pleineLargeur;
    return boitePdf(std::move(contenu), options);
}

ElementsPdf PdfGenerationService::_piedConditionsVente(const AppInfosFacturation& infos)
{
    // Without conditions the whole footer goes, including the gap and the rule that
    // _piedConditions would otherwise draw.
    if (!infos.conditionsVente)
        return {};
    return _piedConditions({textePdf(*infos.conditionsVente, {7})});
}

ElementPdf PdfGenerationService::_titreSection(const QString& titre)
{
    ElementPdf options;
    options.marges.haut = 18;
    options.marges.bas = 8;
    return boitePdf(textePdf(titre, {13, true, false, bleuPrincipal}), options);
}

ElementsPdf PdfGenerationService::_ligneTable(const QString& libelle, Nombre montant, const AppDevise& devise)
{
    // Gives two cells, so a table made of these rows needs a two-cell header and, if widths are
    // given, two of them.
    return {_cellule(libelle), _cellule(formaterMontant(montant, devise))};
}

ElementPdf PdfGenerationService::_tableRapport(std::vector<ElementsPdf> rangees, std::vector<double> largeurs)
{
    // The first row must be the header, since it is the one drawn on bleuPrincipal; build it with
    // _celluleEnTete, whose default text is white.
    return tableauPdf(std::move(largeurs), std::move(rangees), true, bleuPrincipal, grisClair, 0.5);
}

ElementPdf PdfGenerationService::_tableauLignes(const QList<Carte>& lignes,
                                                bool avecTva,
                                                const QString& modePrix,
                                                const AppDevise& devise,
                                                const _CouleursDocument& couleurs)
{
    const QString quoi = QStringLiteral("Ligne du document");
    // The order of these six headings is repeated by the cells of each row and by the widths at
    // the end; a column added or moved must change in all three places. With no lines, the table
    // is just this row.
    std::vector<ElementsPdf> rangees{
        {_celluleEnTete(QStringLiteral("Désignation"), couleurs.texteSurFond),
         _celluleEnTete(QStringLiteral("Référence"), couleurs.texteSurFond),
         _celluleEnTete(QStringLiteral("Qté"), couleurs.texteSurFond),
         _celluleEnTete(libellePrixUnitaire(avecTva, modePrix), couleurs.texteSurFond),
         _celluleEnTete(QStringLiteral("Remise"), couleurs.texteSurFond),
         _celluleEnTete(QStringLiteral("Sous-total"), couleurs.texteSurFond)}};
    for (const Carte& ligne : lignes) {
        const Nombre qte = lireNombre(ligne, QStringLiteral("qte"), Nombre(0), quoi);
        const Nombre prix = lireNombre(ligne, QStringLiteral("prix_unitaire"), Nombre(0), quoi);
        const Nombre remise = lireNombre(ligne, QStringLiteral("remise_ligne"), Nombre(0), quoi);
        // The discount applies to the whole line, not to each unit: 3 at 1000 with a discount of
        // 500 gives 3 × 1000 − 500 = 2500. The discount column shows it with a minus, or a lone
        // dash when it is zero.
        rangees.push_back({_cellule(lireTexte(ligne, QStringLiteral("nom_article"), QString(), quoi)),
                           _cellule(lireTexte(ligne, QStringLiteral("ref_article"), QString(), quoi)),
                           _cellule(qte.texte()), _cellule(formaterMontant(prix, devise)),
                           _cellule(remise > Nombre(0) ? QStringLiteral("-") + formaterMontant(remise, devise)
                                                       : QStringLiteral("-")),
                           _cellule(formaterMontant(prix * qte - remise, devise))});
    }
    return tableauPdf({2.5, 1.5, 1.0, 1.2, 1.0, 1.3}, std::move(rangees), true, couleurs.fond, grisClair,
                      0.5);
}
