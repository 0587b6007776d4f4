/*
 * Declares a stateless set of PDF builders and the layout pieces they share. For each document, a
 * _construireX function lays it out as a task, and the matching genererX object forwards its
 * arguments to that function and passes the task to _enregistrer, which awaits it and saves the
 * result as bytes. Calling genererX is thus the normal way in, while _construireX gives the
 * document before saving. Everything is static, so no instance is needed, and the only shared
 * state is a set of constant colours.
 */
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include "app/core/services/documents/image_pdf_loader.h"
#include "platform/pdf/document_pdf.h"
#include "platform/pdf/element_pdf.h"
#include "platform/values/nombre.h"

// Forward declarations are enough here because these types appear only in declarations; a file
// that calls a builder must include the full definitions. Keep struct or class as in each
// definition, since the Microsoft compiler encodes the difference in linked names.
class Horloge;
class ThemePdf;
struct AppAnalyseEmploye;
struct AppAvoir;
struct AppBonCommande;
struct AppBonCommandeClient;
struct AppBreakingPoint;
struct AppContrat;
struct AppDevis;
struct AppDevise;
struct AppInfosFacturation;
struct AppInventaire;
struct AppKpisFinanciers;
struct AppObjectif;
struct AppPointEvolution;
struct AppRepartitionCategorie;
struct AppRepartitionModePaiement;
struct AppSuiviObjectif;
struct AppTopArticle;
struct AppVenteResume;
struct LigneRecapTotaux;
class Carte;

// The builders of the system's PDF documents: ready records in, the PDF file's bytes out. They read
// nothing from the backend and store, print or share nothing. Everything but the builders is private
// to them (and to the thermal receipt, which shares _libelleMode).
class PdfGenerationService final
{
public:
    using ObjectifsSuivis = QList<std::pair<AppObjectif, AppSuiviObjectif>>;

    // A builder: the bytes of the document that construire lays out from the same arguments, once saved.
    template <auto construire> struct _Generateur {
        // Const, because the genererX objects are constexpr. The builder is held as a function
        // pointer, which loses default arguments: one added to a _construireX would not apply to
        // its genererX.
        QCoro::Task<QByteArray> operator()(auto&&... arguments) const
        {
            // This is a plain function, not a coroutine. The forwarded references are used up by
            // the call to construire, whose parameters are taken by value, so the returned task
            // does not depend on the caller's temporaries. Changing a builder's parameter to a
            // reference would end that guarantee.
            return _enregistrer(construire(std::forward<decltype(arguments)>(arguments)...));
        }
    };

    // The builders (genererX), each after the layout of its document before saving (_construireX).
    static QCoro::Task<DocumentPdf> _construireTicket(AppDevise devise,
                                                      AppInfosFacturation infos,
                                                      QString nomBoutique,
                                                      QString libelleClient,
                                                      AppVenteResume vente);
    // The layout function must be declared above its generator, because its address is a template
    // argument. It must not be overloaded either, or the address would be ambiguous.
    static constexpr _Generateur<&_construireTicket> genererTicket{};
    static QCoro::Task<DocumentPdf> _construireFacture(AppDevise devise,
                                                       std::optional<QString> emailClient,
                                                       AppInfosFacturation infos,
                                                       QString nomBoutique,
                                                       std::optional<QString> nomClient,
                                                       std::optional<QString> telephoneClient,
                                                       AppVenteResume vente,
                                                       std::optional<QString> signatureUrl,
                                                       std::optional<QDateTime> signatureDate);
    // The customer's name is optional here, unlike in the credit note, quote and order builders.
    // An empty optional and an empty string are different inputs, so pass std::nullopt when there
    // is no customer.
    static constexpr _Generateur<&_construireFacture> genererFacture{};

    // Three plain strings stand side by side, then two optional ones. Arguments are matched by
    // position alone, and a swap inside either group still compiles.
    static QCoro::Task<DocumentPdf> _construireAvoir(AppAvoir avoir,
                                                     AppDevise devise,
                                                     std::optional<QString> emailClient,
                                                     AppInfosFacturation infos,
                                                     QString nomBoutique,
                                                     QString nomClient,
                                                     QString numeroVenteOrigine,
                                                     std::optional<QString> numeroVenteUtilisation,
                                                     std::optional<QString> telephoneClient);
    static constexpr _Generateur<&_construireAvoir> genererAvoir{};
    // The quote and the client order share one layout; the quote's shown status is read on `horloge`.
    static QCoro::Task<DocumentPdf> _construireDevis(AppDevis devis,
                                                     AppDevise devise,
                                                     std::optional<QString> emailClient,
                                                     AppInfosFacturation infos,
                                                     QString nomBoutique,
                                                     QString nomClient,
                                                     std::optional<QString> telephoneClient,
                                                     const Horloge* horloge,
                                                     std::optional<QString> signatureUrl,
                                                     std::optional<QDateTime> signatureDate);
    // Only the pointer to the clock is copied, so the clock must outlive the returned task, not
    // just the call.
    static constexpr _Generateur<&_construireDevis> genererDevis{};
    // Takes the same customer and signature arguments as the quote, but no clock.
    static QCoro::Task<DocumentPdf> _construireBcClient(AppBonCommandeClient commande,
                                                        AppDevise devise,
                                                        std::optional<QString> emailClient,
                                                        AppInfosFacturation infos,
                                                        QString nomBoutique,
                                                        QString nomClient,
                                                        std::optional<QString> telephoneClient,
                                                        std::optional<QString> signatureUrl,
                                                        std::optional<QDateTime> signatureDate);
    static constexpr _Generateur<&_construireBcClient> genererBcClient{};
    // Has no signature arguments, unlike the customer order. The flag comes first, and since
    // pointers and numbers convert to bool, a misplaced argument there may not be caught by its
    // type.
    static QCoro::Task<DocumentPdf> _construireBcFournisseur(bool afficherPrixAchat,
                                                             AppBonCommande commande,
                                                             std::optional<QString> contactFournisseur,
                                                             AppDevise devise,
                                                             std::optional<QString> emailFournisseur,
                                                             AppInfosFacturation infos,
                                                             QString nomBoutique,
                                                             QString nomFournisseur,
                                                             std::optional<QString> telephoneFournisseur);
    static constexpr _Generateur<&_construireBcFournisseur> genererBcFournisseur{};
    static QCoro::Task<DocumentPdf>
    _construireContrat(AppContrat contrat, AppInfosFacturation infos, QString nomBoutique);
    static constexpr _Generateur<&_construireContrat> genererContrat{};
    // The amount and the remaining balance are both Nombre, so the compiler will not notice if
    // they are exchanged. The date is optional and comes first.
    static QCoro::Task<DocumentPdf>
    _construireRecuRemboursementCreance(std::optional<QDateTime> date,
                                        AppDevise devise,
                                        AppInfosFacturation infos,
                                        QString mode,
                                        Nombre montant,
                                        QString nomBoutique,
                                        QString nomClient,
                                        std::optional<QString> notes,
                                        Nombre soldeRestant,
                                        std::optional<QString> telephoneClient);
    static constexpr _Generateur<&_construireRecuRemboursementCreance> genererRecuRemboursementCreance{};
    static QCoro::Task<DocumentPdf> _construireRapportInventaire(AppInfosFacturation infos,
                                                                 AppInventaire inventaire,
                                                                 QString nomAuteur,
                                                                 QString nomBoutique);
    static constexpr _Generateur<&_construireRapportInventaire> genererRapportInventaire{};
    // Two pairs share a type and can be swapped unnoticed: the start and end dates, and the two
    // article lists, where topMarge comes before topVolume. The lists are taken by value, but
    // QList shares its data until one copy is changed, so passing them is cheap.
    static QCoro::Task<DocumentPdf>
    _construireRapportFinancier(QList<AppAnalyseEmploye> analyseEmployes,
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
                                QList<AppTopArticle> topVolume);
    static constexpr _Generateur<&_construireRapportFinancier> genererRapportFinancier{};
    // Saves a laid-out document: its bytes.
    static QCoro::Task<QByteArray> _enregistrer(QCoro::Task<DocumentPdf> construction);

    // Hands the code to libelleModePaiement, so the wording of payment modes is changed there and
    // not here.
    static QString _libelleMode(const QString& mode);
    // This and the next two labels are in capitals, and a code missing from their tables is shown
    // as stored, in capitals. The three tables are separate, so a status common to several
    // documents must be added to each.
    static QString _libelleStatutDevis(const QString& statut);
    static QString _libelleStatutBcClient(const QString& statut);
    static QString _libelleStatutBcFournisseur(const QString& statut);
    // complet "Complet", partiel "Partiel", sporadique "Sporadique", any other as stored.
    static QString _libelleTypeInventaire(const QString& type);
    // 05/03/2024 07:04
    static QString _formaterDate(const QDateTime& date);
    // 05/03/2024
    static QString _formaterDateCourte(const QDateTime& date);

    // The colour set for one document. It is filled by position from three values of the same
    // type, so reordering the fields would silently swap colours in _couleursDocument and
    // _couleursFixes.
    struct _CouleursDocument {
        // Background of the header row in the line table, and colour of the rule under the
        // document header.
        QColor fond;
        // Text drawn on fond; white or grisFonce when the colours come from the billing settings.
        QColor texteSurFond;
        // For text placed directly on the page, such as the shop name, where fond itself might be
        // hard to read.
        QColor accent;
    };
    // Derives the whole set from the one colour held in the billing settings; _couleursFixes is
    // its counterpart for documents that ignore that setting.
    static _CouleursDocument _couleursDocument(const AppInfosFacturation& infos);

    static QCoro::Task<ThemePdf> _chargerTheme();
    // The default type suits a logo. The signature block does not come through here: it calls the
    // loader itself with the signature type.
    static QCoro::Task<std::optional<QImage>> _chargerImageDepuisUrl(std::optional<QString> adresse,
                                                                     TypeImagePdf type = TypeImagePdf::logo);
    static ElementPdf _cellule(const QString& texte);
    // The white default matches tables on bleuPrincipal. A table on a configured colour must pass
    // texteSurFond, or its headings could vanish on a light background.
    static ElementPdf _celluleEnTete(const QString& texte, QColor couleurTexte = Qt::white);
    // Recap with a rule before the last line and with each line's own label; _recapTicket draws no
    // rule and renames bold lines.
    static ElementsPdf _recapWidgets(const QList<LigneRecapTotaux>& lignes, const AppDevise& devise);
    static ElementPdf
    _ligneRecap(const QString& libelle, Nombre montant, const AppDevise& devise, bool gras = false);
    static ElementsPdf _recapTicket(const QList<LigneRecapTotaux>& lignes, const AppDevise& devise);
    // Empty when there is no address or its image fails.
    static QCoro::Task<ElementsPdf> _blocSignature(std::optional<QString> adresse,
                                                   std::optional<QDateTime> date);

    // The common pieces of the A4 business documents.
    static ElementsPdf _enTeteDocument(const QString& nomBoutique,
                                       ElementsPdf lignesContact,
                                       const std::optional<QImage>& logo,
                                       const _CouleursDocument& couleurs);
    // Name always, e-mail and telephone when present, in a light grey box no wider than its
    // content.
    static ElementPdf _boiteClient(const QString& nom,
                                   const std::optional<QString>& email,
                                   const std::optional<QString>& telephone);
    static ElementsPdf _notes(const QString& notes);
    // Puts a gap and a thin rule before the given texts. It does so even for an empty list, so
    // callers with nothing to say should skip it, as _piedConditionsVente does.
    static ElementsPdf _piedConditions(ElementsPdf textes);
    // A box the full width of the page, rounded, 8 points above and below, the title centred.
    static ElementPdf _bandeauTitre(const QString& titre, StyleTextePdf style, QColor fond);
    // `adresse` and "Tél : " with `telephone_contact`, size 9, each when present.
    static ElementsPdf _contactsAdresseTelephone(const AppInfosFacturation& infos);
    // Rounded corners (radius 4), the same inner margin on every side.
    static ElementPdf _boiteArrondie(ElementPdf contenu, QColor fond, double marge, bool pleineLargeur);
    // Empty when the billing settings hold no sales conditions, otherwise the footer with them in
    // size 7.
    static ElementsPdf _piedConditionsVente(const AppInfosFacturation& infos);
    // The colours of the reports, the contract and the repayment receipt: bleuPrincipal and white.
    static _CouleursDocument _couleursFixes();
    // Bold 13 in bleuPrincipal, 18 points above and 8 below.
    static ElementPdf _titreSection(const QString& titre);
    // One label and one formatted amount as a body row for _tableRapport.
    static ElementsPdf _ligneTable(const QString& libelle, Nombre montant, const AppDevise& devise);
    static ElementPdf _tableTop(const QList<AppTopArticle>& articles, const AppDevise& devise, bool parMarge);
    // A table with a header row on bleuPrincipal; columns sized from their contents when no width is given.
    static ElementPdf _tableRapport(std::vector<ElementsPdf> rangees, std::vector<double> largeurs = {});
    // One row per line under a header row. avecTva and modePrix only choose the heading of the
    // unit price column; the amounts are computed the same way in every case, as price times
    // quantity less the line's discount.
    static ElementPdf _tableauLignes(const QList<Carte>& lignes,
                                     bool avecTva,
                                     const QString& modePrix,
                                     const AppDevise& devise,
                                     const _CouleursDocument& couleurs);

    // Fixed blue of section titles, report tables and the _couleursFixes set; changing it leaves
    // documents drawn in the configured colour as they are.
    static const QColor bleuPrincipal;
    static const QColor jauneSecondaire;
    // Shared by the client box, the signature border and the tables, so a change shows in all of
    // them.
    static const QColor grisClair;
    // The dark text chosen when white would not suit the configured background.
    static const QColor grisFonce;
    static const QColor vertClair;
    static const QColor rougeClair;
};
