// The article form's checks and its saving through the article repository.
#include <exception>

#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/catalogue/create_article_screen.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/router/routeur.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

namespace
{
// Gives nullopt when the text cannot be read as a number, which leaves each caller to choose
// between an error, a default and an unset value.
std::optional<Nombre> nombre(const AppTextField* champ)
{
    return lireNombreSaisi(champ->texte());
}

// Turns a blank text into nullopt, so an optional field left empty is saved as absent and not as
// an empty string.
std::optional<QString> sansVide(const QString& texte)
{
    const QString t = texte.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}
} // namespace

// Checks the general fields, then the rules of the chosen type, then the VAT rate, and stops at
// the first failure. It changes nothing. infosGenerales() and blocs() replace unreadable values by
// defaults, so this must run before them.
std::optional<QString> CreateArticleScreen::verifier() const
{
    const QString prix = m_prix->texte().trimmed();
    if (m_nom->texte().trimmed().isEmpty() || prix.isEmpty() || !lireNombreSaisi(prix))
        return QStringLiteral("Le nom et le prix de vente sont obligatoires.");
    if (m_type == QLatin1String("service") && !m_sansDureeFixe && !nombre(m_dureeExecution))
        return QStringLiteral(
            "La durée d'exécution est obligatoire pour un service, sauf si \"Sans durée fixe\" est coché.");
    if (m_type == QLatin1String("combinaison")) {
        if (m_composants.isEmpty())
            return QStringLiteral("Une combinaison doit contenir au moins un composant.");
        // The duration is demanded for a rental only; blocs() likewise saves it only in that case.
        if (m_estLocation && !nombre(m_dureeLocation))
            return QStringLiteral("Saisissez une durée de location valide.");
        if (m_estForfait) {
            if (m_composants.size() != 1)
                return QStringLiteral("Un forfait doit contenir exactement un composant.");
            const QString id = m_composants.first().valeur(QStringLiteral("article_id")).versTexte();
            // Stays false when the component is not among the candidates, so a package whose
            // article cannot be found is refused too.
            bool service = false;
            for (const ArticlesTableData& a : m_articlesCandidats)
                if (a.id == id)
                    service = a.type == QLatin1String("service");
            if (!service)
                return QStringLiteral("Le composant d'un forfait doit être un service.");
        }
    }
    // The rate matters only when both the shop and the article apply VAT. A blank rate passes here
    // and infosGenerales() counts it as 0.
    if (m_configTva.tvaActive && m_tvaActive && !m_taux->texte().trimmed().isEmpty()) {
        const std::optional<Nombre> taux = nombre(m_taux);
        if (!taux || !tauxTvaValide(*taux))
            return QStringLiteral("Le taux de TVA doit être un nombre entre 0 et 100.");
    }
    return std::nullopt;
}

// Builds the general part of the article from the fields and derives its price before tax. Stored
// values are carried over where the form has no say, as with the reference.
AppArticleInfosGenerales CreateArticleScreen::infosGenerales() const
{
    const AppArticleInfosGenerales stocke =
        m_article ? m_article->infosGenerales : AppArticleInfosGenerales();
    const Nombre p = nombre(m_prix).value_or(Nombre(0));
    AppArticleInfosGenerales g;
    if (m_configTva.tvaActive) {
        g.tvaActive = m_tvaActive;
        g.tva = nombre(m_taux).value_or(Nombre(0));
        // The typed price is before or after tax depending on the shop's mode, and calculerTva()
        // gives the amount before tax. For example, 1190 tax included at 19 % corresponds to 1000.
        // With the article's VAT off, the typed price is taken directly.
        g.prixVenteHt =
            m_tvaActive
                ? Nombre(calculerTva(m_decimales, m_configTva.modePrix, p.versReel(), g.tva.versReel()).ht)
                : p;
        // In tax-included mode the typed amount is kept as it is, which avoids a rounding
        // difference from recomputing it.
        if (m_configTva.modeTtc())
            g.prixVenteTtc = p;
    } else {
        // While the shop applies no VAT, the article's earlier switch and rate are kept, so an
        // edit in the meantime does not erase them.
        g.tvaActive = m_article ? stocke.tvaActive : false;
        g.tva = m_article ? stocke.tva : Nombre(0);
        g.prixVenteHt = p;
        // The stored tax-included price stays valid only for an unchanged price. With 1000 and
        // 1190 stored, saving 1000 again keeps 1190, while 1200 leaves the field at its default.
        if (m_article && stocke.prixVenteHt == p)
            g.prixVenteTtc = stocke.prixVenteTtc;
    }
    // The standard rate repeats the price before tax, so this must follow its computation. The
    // other two rates are added only when their field holds a number; emptying a field therefore
    // drops its rate.
    g.tarifs.inserer(QStringLiteral("standard"), g.prixVenteHt.versValeur());
    if (const std::optional<Nombre> grossiste = nombre(m_tarifGrossiste))
        g.tarifs.inserer(QStringLiteral("grossiste"), grossiste->versValeur());
    if (const std::optional<Nombre> vip = nombre(m_tarifVip))
        g.tarifs.inserer(QStringLiteral("vip"), vip->versValeur());
    g.ref = stocke.ref;
    g.nom = m_nom->texte().trimmed();
    g.categorieId = m_categorieId.value_or(QString());
    g.statut = m_statut;
    g.codeBarre = sansVide(m_codeBarre->texte());
    g.description = sansVide(m_description->texte());
    g.photoUrl = m_photoUrl;
    // A combination is saved as not visible externally, even if the flag was set while another
    // type was selected.
    g.visibleExterne = m_type != QLatin1String("combinaison") && m_visibleExterne;
    return g;
}

// Fills the blocks that suit the type and leaves the others unset: stock and purchase for goods,
// service and purchase for a service, and the components alone for a combination. Values typed
// before a change of type are thus not saved.
BlocsArticle CreateArticleScreen::blocs() const
{
    BlocsArticle b;
    if (m_type == QLatin1String("physique")) {
        AppArticleConfigStock stock;
        stock.uniteBase = m_uniteBaseId.value_or(QString());
        stock.conditionnements = m_conditionnements;
        // Thresholds and delays left blank stay unset, which differs from a value of 0.
        stock.seuilMin = nombre(m_seuilMin);
        stock.seuilMax = nombre(m_seuilMax);
        stock.lotCommande = nombre(m_lotCommande);
        stock.delaiReappro = nombre(m_delaiReappro);
        stock.emplacementPrefereId = m_emplacementPrefereId;
        b.configStock = stock;
    }
    if (m_type == QLatin1String("service")) {
        AppArticleConfigService service;
        service.dureeExecutionMinutes = m_sansDureeFixe ? std::nullopt : nombre(m_dureeExecution);
        service.ressourceNecessaire = sansVide(m_ressource->texte());
        service.disponibilite = sansVide(m_disponibilite->texte());
        // Without a readable number, one appointment at a time is assumed.
        service.nbMaxRdvSimultanes = nombre(m_nbMaxRdv).value_or(Nombre(1));
        b.configService = service;
    }
    if (m_type == QLatin1String("combinaison")) {
        b.composants = m_composants;
        b.estLocation = m_estLocation;
        b.estForfait = m_estForfait;
        if (m_estLocation) {
            b.dureeLocation = nombre(m_dureeLocation);
            b.uniteDureeLocation = m_uniteDureeLocation;
        }
        // Returns before the purchase block: the cost of a combination comes from its components.
        return b;
    }
    // The other suppliers and the computed costs have no field here, so they are copied from the
    // stored article; otherwise an edit would reset them.
    const AppArticleConfigAchat stocke =
        m_article && m_article->configAchat ? *m_article->configAchat : AppArticleConfigAchat();
    AppArticleConfigAchat achat;
    achat.fournisseurPrincipalId = m_fournisseurPrincipalId;
    // A purchase price that is blank or unreadable is saved as 1, whereas the computed costs of a
    // new article start at 0.
    achat.prixAchatPrincipalEnc = nombre(m_prixAchat).value_or(Nombre(1));
    achat.fournisseursAlt = m_article ? stocke.fournisseursAlt : QList<Carte>();
    achat.prpEnc = m_article ? stocke.prpEnc : Nombre(0);
    achat.prfEnc = m_article ? stocke.prfEnc : Nombre(0);
    achat.margeEnc = m_article ? stocke.margeEnc : Nombre(0);
    b.configAchat = achat;
    return b;
}

// Checks the form, builds the models, writes them and closes the screen. On failure the form stays
// open with its content and shows the error.
QCoro::Task<> CreateArticleScreen::valider()
{
    if (m_enregistrement)
        co_return;
    const std::optional<QString> echec = verifier();
    if (echec) {
        m_erreur = echec;
        mettreAJour();
        co_return;
    }
    if (m_boutiqueId.isEmpty() || m_uid.isEmpty())
        co_return;
    QPointer<CreateArticleScreen> moi(this);
    // Set before the first wait, so that a second click finds it and returns at the guard above.
    m_enregistrement = true;
    m_erreur.reset();
    mettreAJour();
    // The error is first held in a local, because the screen, and m_erreur with it, may be gone
    // when the repository fails.
    std::optional<QString> erreur;
    try {
        // Built inside the try block, so an exception raised while preparing the data ends as a
        // message like a failed write.
        const AppArticleInfosGenerales infos = infosGenerales();
        const BlocsArticle blocsArticle = blocs();
        std::shared_ptr<ArticleRepository> repo = conteneur().lire(articleRepositoryProvider);
        if (m_article) {
            QCoro::Task<> modification = repo->modifierArticle(
                m_article->id, m_uid, m_boutiqueId, infos, m_article->modifTimestamp, m_type, blocsArticle);
            co_await std::move(modification);
        } else {
            QCoro::Task<QString> creation = repo->creerArticle(
                m_uid, m_boutiqueId, std::optional<QString>(m_articleId), infos, m_type, blocsArticle);
            co_await std::move(creation);
        }
        if (!moi)
            co_return;
        // Offline, the user is told that synchronisation will come later. This happens before
        // pop(), while the screen is still there.
        if (!conteneur().lire(estEnLigneProvider))
            afficherMessage(this, QStringLiteral("Enregistré, sera synchronisé dès le retour de connexion."),
                            BarreMessage::Genre::Info, 3000);
        // Closing may destroy the screen, so moi is checked again below before a member is
        // touched.
        conteneur().lire(appRouterProvider)->pop();
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    // Reached after a failure, and after a success if the screen still exists; clearing the flag
    // allows another save.
    m_enregistrement = false;
    if (erreur)
        m_erreur = erreur;
    mettreAJour();
}
