/*
 * Builds the form for one country and turns its fields into a SaisiePays. The constructor fills
 * the widgets from the edited country, or with creation defaults, and the confirm button runs
 * valider(), which checks the value that saisie() assembles. Whether m_pays holds a country
 * decides between edition and creation. The caller reads saisie() again after acceptance, so it
 * gets a value built by the same rules as the one validated.
 */
#include "app/presentation/screens/reference/dialogue_pays.h"

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/domain/pays/validation_pays.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"

DialoguePays::DialoguePays(const std::optional<AppPays>& pays,
                           QSet<QString> codesExistants,
                           QSet<QString> codesDevises,
                           QWidget* parent)
    : QDialog(parent)
    , m_pays(pays)
    , m_codesExistants(std::move(codesExistants))
    , m_codesDevises(std::move(codesDevises))
{
    setObjectName(QStringLiteral("dialoguePays"));
    setWindowTitle(pays ? QStringLiteral("Modifier le pays") : QStringLiteral("Nouveau pays"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);

    m_code = champTexte(QStringLiteral("code"), QStringLiteral("Code ISO (2 lettres)"),
                        QStringLiteral("Ex : CM"), pays ? pays->code : QString(), this);
    // Once the country exists its code is fixed: saisie() then takes it from m_pays and ignores
    // this field.
    m_code->setEnabled(!pays);
    disposition->addWidget(m_code);
    m_nom = champTexte(QStringLiteral("nom"), QStringLiteral("Nom"), QStringLiteral("Ex : Cameroun"),
                       pays ? pays->nom : QString(), this);
    disposition->addWidget(m_nom);
    m_indicatif = champTexte(QStringLiteral("indicatif"), QStringLiteral("Indicatif"),
                             QStringLiteral("Ex : +237"), pays ? pays->indicatif : QString(), this);
    disposition->addWidget(m_indicatif);
    m_langue = champTexte(QStringLiteral("langue"), QStringLiteral("Langue par défaut"),
                          QStringLiteral("Ex : fr"), pays ? pays->langueDefaut : QStringLiteral("fr"), this);
    disposition->addWidget(m_langue);

    QList<std::pair<QString, QString>> devises{{QStringLiteral("Aucune"), QString()}};
    // Read from the member, because the parameter was moved into it and no longer holds the codes.
    // A QSet has no order of its own, hence the copy into a list and the sort.
    QList<QString> codes(m_codesDevises.cbegin(), m_codesDevises.cend());
    std::sort(codes.begin(), codes.end());
    for (const QString& code : std::as_const(codes))
        devises.append({code, code});
    disposition->addWidget(
        champChoix(QStringLiteral("Devise par défaut"), QStringLiteral("devise"), devises, &m_devise, this));
    // The contains() test matters: for a code absent from the list findData() gives -1, and
    // setCurrentIndex(-1) would leave the combo box with no entry selected.
    if (pays && pays->deviseCodeDefaut && m_codesDevises.contains(*pays->deviseCodeDefaut))
        m_devise->setCurrentIndex(m_devise->findData(*pays->deviseCodeDefaut));
    disposition->addWidget(
        champChoix(QStringLiteral("Statut"), QStringLiteral("statut"), entreesStatut(), &m_statut, this));
    // Relies on entreesStatut() giving the active entry first and the inactive one second; a
    // creation starts as active.
    m_statut->setCurrentIndex(pays && !pays->actif ? 1 : 0);

    m_zero = new QCheckBox(QStringLiteral("Le 0 après l'indicatif fait partie du numéro"), this);
    m_zero->setObjectName(QStringLiteral("zeroApresIndicatif"));
    m_zero->setChecked(pays && pays->zeroApresIndicatif);
    disposition->addWidget(m_zero);
    auto* explication =
        new QLabel(QStringLiteral("À activer seulement si, dans ce pays, le numéro garde son 0 "
                                  "après l'indicatif (ex. Côte d'Ivoire). Sinon, laissez désactivé."),
                   this);
    explication->setWordWrap(true);
    appliquerStyleTexte(explication, AppTextStyles::texteLeger());
    disposition->addWidget(explication);

    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, pays ? QStringLiteral("Enregistrer") : QStringLiteral("Créer"),
                           [this] { valider(); });
}

SaisiePays DialoguePays::saisie() const
{
    SaisiePays s;
    // In a creation, " cm " typed in the field gives "CM".
    s.code = m_pays ? m_pays->code : m_code->texte().trimmed().toUpper();
    s.nom = m_nom->texte().trimmed();
    s.indicatif = m_indicatif->texte().trimmed();
    s.langue = m_langue->texte().trimmed();
    // "Aucune" carries an empty string, which leaves s.devise unset instead of holding an empty
    // code.
    const QString devise = m_devise->currentData().toString();
    if (!devise.isEmpty())
        s.devise = devise;
    s.zeroApresIndicatif = m_zero->isChecked();
    s.actif = statutChoisi(m_statut) == QLatin1String("actif");
    return s;
}

void DialoguePays::valider()
{
    // !m_pays tells validerPays that this is a creation. When it gives a message, the dialog stays
    // open with the typed values, so the user can correct them and confirm again.
    const std::optional<QString> erreur = validerPays(saisie(), !m_pays, m_codesExistants, m_codesDevises);
    if (erreur) {
        m_erreur->setText(*erreur);
        m_erreur->show();
        return;
    }
    accept();
}
