#pragma once

#include <memory>

#include <QWidget>

class Conteneur;
class Observation;
class QPushButton;
struct AppUserProfile;

// The legal documents, each a tile that opens its page of the legal host in the web browser. The
// "Contrat Dealer" tile ("documentContratDealer") is shown only to an active network actor at the dealer
// stage of its life cycle.
class MentionsLegalesScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MentionsLegalesScreen)

public:
    explicit MentionsLegalesScreen(QWidget* parent = nullptr);
    // Follows the signed-in user's profile (currentUserProfileProvider).
    explicit MentionsLegalesScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~MentionsLegalesScreen() override;

    // The signed-in user's profile; null while it loads or when it is unknown.
    void definirProfil(const AppUserProfile* profil);

private:
    QPushButton* m_contratDealer = nullptr;
    std::unique_ptr<Observation> m_profil;
};

// True for a known profile of a network actor whose status is "actif" and whose life-cycle status is
// "dealer" (a missing one counts as "dealer").
bool estDealerPourMentions(const AppUserProfile* profil);
