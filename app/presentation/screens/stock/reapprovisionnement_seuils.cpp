// The threshold edits of the restocking screen.
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/stock/reapprovisionnement_repository.h"
#include "app/data/models/catalogue/app_article.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/stock/reapprovisionnement_repository_provider.h"
#include "app/presentation/screens/stock/reapprovisionnement_list_screen.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{
// An absent setting gives an empty field and a present one is shown as a whole number, so a stored
// 2.5 appears as "3".
QString arrondiOuVide(const std::optional<Nombre>& n)
{
    return n ? ReapprovisionnementListScreen::texteArrondi(*n) : QString();
}

// "Seuils — <nom>": the four fields; "Enregistrer" only with a minimum above 0.
class DialogueSeuils final : public QDialog
{
public:
    // Fills the fields from the article as it was read. The dialog writes nothing itself:
    // modifierSeuils reads the accessors below once the dialog has been answered.
    DialogueSeuils(const AppArticle& article, QWidget* parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("dialogueSeuils"));
        setWindowTitle(QStringLiteral("Seuils — ") + article.infosGenerales.nom);
        auto* disposition = new QVBoxLayout(this);
        ajouterTitreDialogue(this, disposition);
        // An article without stock settings opens on a default block instead of failing.
        const AppArticleConfigStock stock = article.configStock.value_or(AppArticleConfigStock());
        m_min = champTexte(QStringLiteral("champSeuilMin"), QStringLiteral("Seuil minimal"), {},
                           arrondiOuVide(stock.seuilMin), this);
        m_max = champTexte(QStringLiteral("champSeuilMax"), QStringLiteral("Seuil maximal"),
                           QStringLiteral("Optionnel"), arrondiOuVide(stock.seuilMax), this);
        m_lot = champTexte(QStringLiteral("champLot"), QStringLiteral("Lot de commande"),
                           QStringLiteral("Optionnel"), arrondiOuVide(stock.lotCommande), this);
        m_delai = champTexte(QStringLiteral("champDelai"), QStringLiteral("Délai de réappro (jours)"),
                             QStringLiteral("Optionnel"), arrondiOuVide(stock.delaiReappro), this);
        for (AppTextField* champ : {m_min, m_max, m_lot, m_delai})
            disposition->addWidget(champ);
        m_erreur = libelleErreur(QStringLiteral("erreurSeuils"), this);
        disposition->addWidget(m_erreur);
        // On confirm the minimum is parsed from the field. If it is refused, the message is shown
        // and the handler returns before accept(), so the dialog stays open with what was typed.
        // Only the minimum is checked; the other three fields are optional.
        ajouterBoutonsDialogue(this, disposition, QStringLiteral("Enregistrer"), [this] {
            const std::optional<Nombre> min = seuilMin();
            // The negated comparison also refuses a NaN, which a test for "0 or less" would let
            // through.
            if (!min || !(min->versReel() > 0)) {
                m_erreur->setText(QStringLiteral("Le seuil minimal doit être un nombre positif."));
                m_erreur->show();
                return;
            }
            accept();
        });
    }

    // Each accessor parses the current text anew, without its outer spaces, so the dialog must
    // still exist when it is called. A minimum that yields no number is refused on confirm in the
    // same way as 0.
    std::optional<Nombre> seuilMin() const { return lireNombrePoint(m_min->texte().trimmed()); }
    std::optional<Nombre> seuilMax() const { return lireNombrePoint(m_max->texte().trimmed()); }
    std::optional<Nombre> lot() const { return lireNombrePoint(m_lot->texte().trimmed()); }
    std::optional<Nombre> delai() const { return lireNombrePoint(m_delai->texte().trimmed()); }

private:
    AppTextField* m_min = nullptr;
    AppTextField* m_max = nullptr;
    AppTextField* m_lot = nullptr;
    AppTextField* m_delai = nullptr;
    QLabel* m_erreur = nullptr;
};

// A message dialog with the given buttons; accepted by the confirming one.
QDialog* dialogueTexte(const QString& nom,
                       const QString& titre,
                       const QStringList& lignes,
                       const QString& confirmer,
                       QWidget* parent)
{
    // The dialog belongs to its parent, yet a screen can stay open for long, so callers also
    // release it with deleteLater() once it is answered.
    auto* dialogue = new QDialog(parent);
    dialogue->setObjectName(nom);
    dialogue->setWindowTitle(titre);
    auto* disposition = new QVBoxLayout(dialogue);
    ajouterTitreDialogue(dialogue, disposition);
    for (const QString& ligne : lignes) {
        // Each line becomes its own wrapping label, and they all share one object name, so a
        // lookup by that name can match several labels.
        auto* l = new QLabel(ligne, dialogue);
        l->setObjectName(QStringLiteral("texteDialogue"));
        l->setWordWrap(true);
        disposition->addWidget(l);
    }
    ajouterBoutonsDialogue(dialogue, disposition, confirmer, [dialogue] { dialogue->accept(); });
    return dialogue;
}
} // namespace

// Takes the first list the shop's article stream delivers and searches it by id. The ids are
// passed by value because the coroutine still needs articleId after it has been suspended.
QCoro::Task<std::optional<AppArticle>> ReapprovisionnementListScreen::lireArticle(QString boutiqueId,
                                                                                  QString articleId)
{
    // The local shared pointer keeps the repository alive while the read is pending.
    const std::shared_ptr<ArticleRepository> depot = conteneur().lire(articleRepositoryProvider);
    QCoro::Task<QList<AppArticle>> lecture = depot->ecouterArticles(boutiqueId).premier();
    const QList<AppArticle> articles = co_await std::move(lecture);
    for (const AppArticle& a : articles)
        if (a.id == articleId)
            co_return a;
    co_return std::nullopt;
}

// Shared last step of modifierSeuils and suggererReajustement. The arguments are passed by value
// so that they live in the coroutine's own frame across the write, whatever becomes of the
// caller's objects.
QCoro::Task<> ReapprovisionnementListScreen::ecrireSeuils(AppArticle article,
                                                          Nombre seuilMin,
                                                          std::optional<Nombre> seuilMax,
                                                          std::optional<Nombre> lotCommande,
                                                          std::optional<Nombre> delaiReappro,
                                                          QString succes)
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    if (!boutique || !utilisateur)
        co_return;
    // Taken before the write is awaited: the user may close the screen meanwhile, and the members
    // may be touched afterwards only if this pointer is still set.
    QPointer<ReapprovisionnementListScreen> moi(this);
    AppArticleConfigStock stock;
    stock.uniteBase = QString();
    // Starting from the stored block keeps the settings this screen does not edit; since the block
    // is written whole, a fresh one would lose them.
    if (article.configStock)
        stock = *article.configStock;
    // All four values are replaced, even by none. An optional field left empty therefore clears
    // its old value, and a caller that wants to keep a value must pass it in.
    stock.seuilMin = seuilMin;
    stock.seuilMax = seuilMax;
    stock.lotCommande = lotCommande;
    stock.delaiReappro = delaiReappro;
    BlocsArticle blocs;
    blocs.configStock = stock;
    // The purchase settings go back as they were read, next to the changed stock block.
    blocs.configAchat = article.configAchat;
    const std::shared_ptr<ArticleRepository> depot = c.lire(articleRepositoryProvider);
    std::optional<QString> erreur;
    // The handler only turns the failure into text. The decision about the screen comes after the
    // block, so success and failure both pass the same check that the screen still exists.
    try {
        QCoro::Task<> ecriture =
            depot->modifierArticle(article.id, utilisateur->uid, *boutique, article.infosGenerales,
                                   article.modifTimestamp, article.type, blocs);
        co_await std::move(ecriture);
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    // A failed write shows its error and stops before the reload, since loading again would
    // replace the error with the list.
    if (erreur) {
        m_erreur = erreur;
        afficher();
        co_return;
    }
    afficherMessage(this, succes, BarreMessage::Genre::Succes);
    co_await charger();
}

// Reads the article, lets the user edit its thresholds, then hands everything to ecrireSeuils.
// Without a shop, a signed-in user or a stored article it ends before any dialog opens.
QCoro::Task<> ReapprovisionnementListScreen::modifierSeuils(AppArticleReappro article)
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique || !conteneur().lire(firebaseAuthProvider)->utilisateurActuel())
        co_return;
    QPointer<ReapprovisionnementListScreen> moi(this);
    // The row carries only the restocking view of the article, while the write needs the whole
    // article with its other settings.
    QCoro::Task<std::optional<AppArticle>> lecture = lireArticle(*boutique, article.articleId);
    const std::optional<AppArticle> stocke = co_await std::move(lecture);
    if (!moi || !stocke)
        co_return;
    // The dialog is a child of the screen and goes with it, so the guarded pointer is checked
    // again after the wait.
    QPointer<DialogueSeuils> dialogue = new DialogueSeuils(*stocke, this);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    // The fields are read before deleteLater(), while the dialog certainly exists, and are dropped
    // below if the answer was not a confirmation.
    const std::optional<Nombre> min = dialogue->seuilMin();
    const std::optional<Nombre> max = dialogue->seuilMax();
    const std::optional<Nombre> lot = dialogue->lot();
    const std::optional<Nombre> delai = dialogue->delai();
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted || !min)
        co_return;
    co_await ecrireSeuils(*stocke, *min, max, lot, delai, QStringLiteral("Seuils mis à jour."));
}

// Runs in two stages: the calculation, during which the screen is marked busy, then a dialog that
// either explains why there is no suggestion or offers to apply it. The busy mark is lifted before
// a dialog opens.
QCoro::Task<> ReapprovisionnementListScreen::suggererReajustement(AppArticleReappro article)
{
    m_occupe = true;
    afficher();
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique) {
        // The mark was set before the shop was looked up, so this exit has to lift it too, or the
        // screen would stay busy.
        m_occupe = false;
        afficher();
        co_return;
    }
    QPointer<ReapprovisionnementListScreen> moi(this);
    const std::shared_ptr<ReapprovisionnementRepository> depot =
        conteneur().lire(reapprovisionnementRepositoryProvider);
    std::optional<AppSuggestionReajustement> suggestion;
    std::optional<QString> erreur;
    try {
        QCoro::Task<AppSuggestionReajustement> calcul = depot->suggererReajustement(article, *boutique);
        suggestion = co_await std::move(calcul);
    } catch (...) {
        erreur = QStringLiteral("Erreur lors du calcul : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    m_occupe = false;
    // A successful calculation leaves an earlier error in place; only a new failure replaces it.
    m_erreur = erreur ? erreur : m_erreur;
    afficher();
    // There is no suggestion exactly when the calculation threw, and that error has just been
    // displayed.
    if (!suggestion)
        co_return;
    if (!suggestion->disponible) {
        QPointer<QDialog> dialogue = dialogueTexte(
            QStringLiteral("suggestionIndisponible"), QStringLiteral("Suggestion non disponible"),
            {suggestion->message.value_or(QString())}, QStringLiteral("OK"), this);
        co_await ouvrirEtAttendre(dialogue);
        if (dialogue)
            dialogue->deleteLater();
        co_return;
    }
    // An article without a maximum shows a dash as its current value, so a suggested 40 reads "— →
    // 40".
    const QString actuelMax =
        suggestion->seuilMaxActuel ? texteArrondi(*suggestion->seuilMaxActuel) : QStringLiteral("—");
    // The average keeps one decimal, because rounding to a whole number would show a slow seller
    // as 0: 0.26 per day appears as "0.3/jour". The thresholds are rounded to whole numbers.
    const QStringList lignes{
        QStringLiteral("Basé sur %1 vente(s) sur les %2 derniers jours (consommation moyenne : %3/jour).")
            .arg(suggestion->nombreVentes)
            .arg(suggestion->fenetreJours)
            .arg(QString::number(suggestion->consommationMoyenneJour, 'f', 1)),
        QStringLiteral("Seuil minimal : %1 → %2")
            .arg(texteArrondi(suggestion->seuilMinActuel), texteArrondi(Nombre(suggestion->seuilMinSuggere))),
        QStringLiteral("Seuil maximal : %1 → %2")
            .arg(actuelMax, texteArrondi(Nombre(suggestion->seuilMaxSuggere)))};
    QPointer<QDialog> dialogue = dialogueTexte(QStringLiteral("dialogueReajustement"),
                                               QStringLiteral("Réajustement suggéré — ") + article.nom,
                                               lignes, QStringLiteral("Appliquer"), this);
    // The cancel button is found by object name and relabelled through its "text" property, so its
    // class need not be known here. If it is not found, the dialog simply keeps its usual label.
    if (auto* ignorer = dialogue->findChild<QWidget*>(QStringLiteral("annuler")))
        ignorer->setProperty("text", QStringLiteral("Ignorer"));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (dialogue)
        dialogue->deleteLater();
    // The user is checked again because the session may have ended while the dialog was open.
    if (!moi || reponse != QDialog::Accepted || !conteneur().lire(firebaseAuthProvider)->utilisateurActuel())
        co_return;
    // The article is read only after the confirmation, so the write starts from the settings
    // stored at that moment and not from those behind the row.
    QCoro::Task<std::optional<AppArticle>> lecture = lireArticle(*boutique, article.articleId);
    const std::optional<AppArticle> stocke = co_await std::move(lecture);
    if (!moi || !stocke)
        co_return;
    // The suggestion covers only the minimum and maximum. The lot and the delay are passed back
    // from the stored block because ecrireSeuils would otherwise clear them.
    const AppArticleConfigStock stock = stocke->configStock.value_or(AppArticleConfigStock());
    co_await ecrireSeuils(*stocke, Nombre(suggestion->seuilMinSuggere), Nombre(suggestion->seuilMaxSuggere),
                          stock.lotCommande, stock.delaiReappro, QStringLiteral("Seuils réajustés."));
}
