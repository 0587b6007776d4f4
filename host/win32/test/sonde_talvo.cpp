// talvo.exe seen from outside, under Wine: its resources (icons, manifest, version) read back from the file,
// its window found by class and checked (title, place, size, view), closed, exit code 0; then its view
// refused by a window hook: exit code 1 and the message on standard error. Prints one line per check and "N
// passed, M failed"; every wait is bounded.
//   sonde_talvo TALVO_EXE CROCHET_DLL

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <set>
#include <shellscalingapi.h>
#include <string>
#include <vector>
#include <windows.h>

#include "host/win32/controleur_vue.h"
#include "host/win32/placement_dpi.h"
#include "host/win32/win32_window.h"

using namespace hote_win32;

namespace
{

// Applied separately to the desktop, the window search and each process exit, so one run can wait
// several times this long.
constexpr DWORD attenteMs = 20000;

int reussis = 0;
int echoues = 0;

// A failed check is only counted, so the later ones still run; wmain turns any failure into exit
// code 1.
void verifier(bool condition, const std::string& nom)
{
    std::printf("%s : %s\n", condition ? "PASS" : "FAIL", nom.c_str());
    (condition ? reussis : echoues)++;
}

#pragma pack(push, 2)
struct EnteteGroupe {
    WORD reserve;
    WORD type;
    WORD nombre;
};
// One image of the icon group, read in place from the resource bytes. Two-byte packing puts octets
// at offset 8 and numero at 12, 14 bytes in all; default alignment would pad the entry to 16 and
// misplace all those after the first.
struct EntreeGroupe {
    BYTE largeur;
    BYTE hauteur;
    BYTE couleurs;
    BYTE reserve;
    WORD plans;
    WORD bitsParPixel;
    DWORD octets;
    // Identifier of the RT_ICON resource that holds this image's bytes.
    WORD numero;
};
#pragma pack(pop)

// Copies the resource out, so the bytes outlive FreeLibrary. A null module, a missing resource and
// a failed lock all give an empty vector, which callers detect by size.
std::vector<unsigned char> ressource(HMODULE module, WORD numero, LPCWSTR type)
{
    // No module would search this program's own resources.
    HRSRC trouvee = module ? FindResourceW(module, MAKEINTRESOURCEW(numero), type) : nullptr;
    if (!trouvee)
        return {};
    const auto* debut = static_cast<const unsigned char*>(LockResource(LoadResource(module, trouvee)));
    return debut ? std::vector<unsigned char>(debut, debut + SizeofResource(module, trouvee))
                 : std::vector<unsigned char>{};
}

// PNG stores its integers most significant byte first: 00 00 01 00 gives 256. Widening each byte
// before the shift keeps a high first byte from overflowing a signed int.
uint32_t grandBoutiste(const unsigned char* octets)
{
    return uint32_t{octets[0]} << 24 | uint32_t{octets[1]} << 16 | uint32_t{octets[2]} << 8 | octets[3];
}

// A PNG image of cote × cote pixels, 8 bits per channel, RGBA (32 bits per pixel).
bool pngRgba(const std::vector<unsigned char>& image, unsigned cote)
{
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the signature (8), the chunk's length and type (8), its data (13) and its
    // checksum (4). Testing the size first keeps every index used below in range.
    if (image.size() < 33 || !std::equal(std::begin(signature), std::end(signature), image.begin()) ||
        std::string(image.begin() + 12, image.begin() + 16) != "IHDR")
        return false;
    // IHDR data starts at offset 16: width, height, then bit depth at 24 and colour type at 25,
    // where 6 is RGBA.
    return grandBoutiste(&image[16]) == cote && grandBoutiste(&image[20]) == cote && image[24] == 8 &&
           image[25] == 6;
}

void iconesEtManifeste(const std::wstring& talvo)
{
    // Loaded as data, so none of its code runs. If this fails, ressource returns empty vectors and
    // both checks below fail.
    HMODULE module = LoadLibraryExW(talvo.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const std::vector<unsigned char> groupe = ressource(module, 101, RT_GROUP_ICON);
    std::set<unsigned> tailles;
    // The header may be read only when the group is large enough; otherwise nombre stays 0 and the
    // loop is skipped.
    bool pngs = groupe.size() >= sizeof(EnteteGroupe);
    const auto* entete = reinterpret_cast<const EnteteGroupe*>(groupe.data());
    const size_t nombre = pngs ? entete->nombre : 0;
    // The exact size keeps the entry pointers inside the group: six entries need 6 + 6 × 14 = 90
    // bytes.
    pngs = pngs && entete->type == 1 && groupe.size() == sizeof(EnteteGroupe) + nombre * sizeof(EntreeGroupe);
    for (size_t i = 0; pngs && i < nombre; ++i) {
        const auto* entree = reinterpret_cast<const EntreeGroupe*>(groupe.data() + sizeof(EnteteGroupe)) + i;
        // The width is one byte, so 256 is stored as 0.
        const unsigned cote = entree->largeur == 0 ? 256 : entree->largeur;
        const std::vector<unsigned char> image = ressource(module, entree->numero, RT_ICON);
        // The directory entry must agree with the image it names, both in byte count and in the
        // side read from the PNG header. The first mismatch ends the loop.
        pngs = entree->bitsParPixel == 32 && entree->octets == image.size() && pngRgba(image, cote);
        tailles.insert(cote);
    }
    // The count is tested beside the set because a set hides duplicates: seven entries with 32
    // twice would still give these six sizes.
    verifier(pngs && nombre == 6 && tailles == std::set<unsigned>{16, 32, 48, 64, 128, 256},
             "groupe d'icônes 101 : six PNG 32 bits de 16, 32, 48, 64, 128 et 256 px");

    const std::vector<unsigned char> octets = ressource(module, 1, RT_MANIFEST);
    const std::string manifeste(octets.begin(), octets.end());
    bool complet = !manifeste.empty();
    // The fragments are matched byte for byte, so a change of spacing or attribute order in the
    // manifest fails this check too.
    for (const char* attendu :
         {"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2<",
          "level=\"asInvoker\" uiAccess=\"false\"", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        complet = complet && manifeste.find(attendu) != std::string::npos;
    verifier(complet, "manifeste : PerMonitorV2, asInvoker sans accès UI, Windows 10");
    FreeLibrary(module);
}

std::wstring champVersion(const std::vector<char>& donnees, const wchar_t* champ)
{
    wchar_t* valeur = nullptr;
    UINT longueur = 0;
    // The middle part names one language and code page pair; a field stored under another pair is
    // not found and reads as empty.
    const std::wstring chemin = std::wstring(L"\\StringFileInfo\\040c04b0\\") + champ;
    if (!VerQueryValueW(donnees.data(), chemin.c_str(), reinterpret_cast<void**>(&valeur), &longueur))
        return {};
    // VerQueryValueW points into donnees; the returned string is a copy that no longer depends on
    // that buffer.
    return valeur;
}

void version(const std::wstring& talvo)
{
    // The size is 0 when the file has no version data; lue is then false and no field is queried.
    std::vector<char> donnees(GetFileVersionInfoSizeW(talvo.c_str(), nullptr));
    const bool lue =
        !donnees.empty() &&
        GetFileVersionInfoW(talvo.c_str(), 0, static_cast<DWORD>(donnees.size()), donnees.data());
    struct Champ {
        const wchar_t* nom;
        const wchar_t* valeur;
    };
    bool justes = lue;
    for (const Champ& c :
         {Champ{L"FileVersion", L"1.0.2+9"}, Champ{L"ProductVersion", L"1.0.2+9"},
          Champ{L"ProductName", L"Talvo Mira"}, Champ{L"CompanyName", L"Talvo Mira Internationale"},
          Champ{L"InternalName", L"talvo"}, Champ{L"OriginalFilename", L"talvo.exe"}})
        justes = justes && champVersion(donnees, c.nom) == c.valeur;
    verifier(justes, "version : 1.0.2+9, Talvo Mira, Talvo Mira Internationale, talvo, talvo.exe");
}

// Owns a started process and its two handles. Pass it by reference, since a copy would close the
// same handles twice.
struct Processus {
    PROCESS_INFORMATION info{};
    bool lance = false;

    ~Processus()
    {
        if (!lance)
            return;
        // A zero wait only asks whether the process still runs. Ending it here keeps a failed
        // check from leaving talvo.exe behind.
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(info.hProcess, 99);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    // The exit code once it has ended, or none after the bounded wait.
    bool fini(DWORD& code) const
    {
        return WaitForSingleObject(info.hProcess, attenteMs) == WAIT_OBJECT_0 &&
               GetExitCodeProcess(info.hProcess, &code);
    }
};

bool lancer(Processus& p, const std::wstring& talvo, DWORD drapeaux, HANDLE erreur)
{
    // CreateProcessW may write into its command line, hence a modifiable string. The quotes keep a
    // path with blanks, and the argument with its blank, in one piece each.
    std::wstring ligne = L"\"" + talvo + L"\" \"un argument\"";
    STARTUPINFOW demarrage{};
    demarrage.cb = sizeof(demarrage);
    if (erreur) {
        // This flag replaces all three standard handles at once, so input and output are passed on
        // explicitly beside the error pipe.
        demarrage.dwFlags = STARTF_USESTDHANDLES;
        demarrage.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        demarrage.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        demarrage.hStdError = erreur;
    }
    // Handles are inherited only when an error pipe is given; the child could not write to it
    // otherwise.
    p.lance = CreateProcessW(talvo.c_str(), ligne.data(), nullptr, nullptr, erreur != nullptr, drapeaux,
                             nullptr, nullptr, &demarrage, &p.info) != 0;
    return p.lance;
}

struct Recherche {
    DWORD processus;
    HWND trouvee;
};

// Called by EnumWindows for each top-level window; FALSE stops the enumeration at the first match.
// The process is compared as well as the class, so another running talvo.exe is not taken for this
// one.
BOOL CALLBACK essayerFenetre(HWND fenetre, LPARAM parametre)
{
    auto* recherche = reinterpret_cast<Recherche*>(parametre);
    DWORD processus = 0;
    GetWindowThreadProcessId(fenetre, &processus);
    wchar_t classe[64] = {};
    GetClassNameW(fenetre, classe, 64);
    if (processus == recherche->processus && std::wstring(classe) == nomClasseFenetre &&
        IsWindowVisible(fenetre)) {
        recherche->trouvee = fenetre;
        return FALSE;
    }
    return TRUE;
}

// The visible main window of that process, looked for until the bounded wait ends.
HWND fenetrePrincipale(const Processus& p)
{
    const ULONGLONG fin = GetTickCount64() + attenteMs;
    Recherche recherche{p.info.dwProcessId, nullptr};
    // The 50 ms wait is both the pause between searches and a watch on the process: if talvo.exe
    // ends early, the search stops at once with no window.
    while (!recherche.trouvee && GetTickCount64() < fin &&
           WaitForSingleObject(p.info.hProcess, 50) == WAIT_TIMEOUT)
        EnumWindows(&essayerFenetre, reinterpret_cast<LPARAM>(&recherche));
    return recherche.trouvee;
}

// Under Wine a process's first window starts the desktop process (explorer) and waits for it 10 s at
// most, then goes on with the desktop not yet set up (its monitor, its size): on a new prefix under load a
// window could be placed before the screen is known. The probe starts the desktop and waits for it
// itself, within its own bound, before it starts talvo.exe (on Windows the desktop is always there).
void attendreBureau()
{
    DWORD processus = 0;
    GetWindowThreadProcessId(GetDesktopWindow(), &processus);
    // No owner process, or this one, means there is no separate desktop process to wait for.
    if (processus == 0 || processus == GetCurrentProcessId())
        return;
    HANDLE bureau = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processus);
    if (!bureau)
        return;
    // 0 means the desktop is idle, any other value a timeout or an error; the value goes into the
    // check's text.
    const DWORD attente = WaitForInputIdle(bureau, attenteMs);
    verifier(attente == 0, "bureau prêt (reçu " + std::to_string(attente) + ")");
    CloseHandle(bureau);
}

void fenetreEtFermeture(const std::wstring& talvo)
{
    Processus p;
    const HWND fenetre = lancer(p, talvo, 0, nullptr) ? fenetrePrincipale(p) : nullptr;
    verifier(fenetre != nullptr, "fenêtre de classe TALVO_FENETRE_PRINCIPALE visible");
    // Without a window the remaining checks have nothing to measure; p's destructor ends the
    // process if it is still running.
    if (!fenetre)
        return;
    wchar_t titre[64] = {};
    GetWindowTextW(fenetre, titre, 64);
    verifier(std::wstring(titre) == L"talvo", "titre talvo");

    // These values stay if the DPI query fails, giving an expected scale of 1.
    UINT dpiX = 96;
    UINT dpiY = 96;
    GetDpiForMonitor(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST), MDT_EFFECTIVE_DPI, &dpiX,
                     &dpiY);
    // The expectation uses the monitor at (10, 10) and the same function as Win32Window::Open, so
    // it holds on any screen: at 144 DPI, (15, 15) and 1920 × 1080.
    const Placement attendu = placementPourDpi(10, 10, 1280, 720, dpiX);
    RECT r{};
    GetWindowRect(fenetre, &r);
    verifier(r.left == attendu.x && r.top == attendu.y && r.right - r.left == attendu.largeur &&
                 r.bottom - r.top == attendu.hauteur,
             "à (10, 10) en 1280 × 720 à l'échelle de " + std::to_string(dpiX) + " DPI (reçu (" +
                 std::to_string(r.left) + ", " + std::to_string(r.top) + ") en " +
                 std::to_string(r.right - r.left) + " × " + std::to_string(r.bottom - r.top) + ")");

    const HWND vue = FindWindowExW(fenetre, nullptr, nomClasseVue, nullptr);
    RECT client{};
    RECT zoneVue{};
    GetClientRect(fenetre, &client);
    GetWindowRect(vue, &zoneVue);
    // The client rectangle starts at (0, 0), so its right and bottom are its size. The view's
    // rectangle is in screen coordinates, hence only sizes are compared.
    verifier(vue && IsWindowVisible(vue) && zoneVue.right - zoneVue.left == client.right &&
                 zoneVue.bottom - zoneVue.top == client.bottom,
             "la vue remplit la zone cliente");

    // The default handling of WM_CLOSE destroys the window; WM_DESTROY then posts the quit message
    // that ends talvo.exe's loop with 0.
    PostMessageW(fenetre, WM_CLOSE, 0, 0);
    // Neither return of wWinMain gives 99, so seeing it in the check's text means no exit code was
    // read.
    DWORD code = 99;
    const bool fini = p.fini(code);
    verifier(fini && code == 0, "fermée : code de sortie 0 (reçu " + std::to_string(code) + ")");
}

// Makes the view's creation fail inside a real talvo.exe: the hook refuses the window, AfterCreate
// and then Open return false, and wWinMain returns 1. The error output is collected through a
// pipe.
void vueImpossible(const std::wstring& talvo, const std::wstring& crochet)
{
    SECURITY_ATTRIBUTES heritable{sizeof(heritable), nullptr, TRUE};
    HANDLE lecture = nullptr;
    HANDLE ecriture = nullptr;
    CreatePipe(&lecture, &ecriture, &heritable, 0);
    // Both ends were created inheritable; the child needs only the write end.
    SetHandleInformation(lecture, HANDLE_FLAG_INHERIT, 0);

    // The hook procedure must live in a DLL because Windows loads it into talvo.exe to run it
    // there.
    HMODULE bibliotheque = LoadLibraryW(crochet.c_str());
    auto refuser = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void*>(bibliotheque ? GetProcAddress(bibliotheque, "refuserVue") : nullptr));
    Processus p;
    HHOOK crochetPose = nullptr;
    // Suspended until the hook is set on its thread; no console of its parent to attach to.
    if (refuser && lancer(p, talvo, CREATE_SUSPENDED | DETACHED_PROCESS, ecriture)) {
        // The thread must still be suspended here: once resumed, it could create the view before
        // the hook is in place.
        crochetPose = SetWindowsHookExW(WH_CBT, refuser, bibliotheque, p.info.dwThreadId);
        ResumeThread(p.info.hThread);
    }
    // The probe's own write end must be closed before reading, or ReadFile would never see the end
    // of the pipe after talvo.exe exits.
    CloseHandle(ecriture);
    DWORD code = 99;
    const bool fini = crochetPose && p.fini(code);
    verifier(fini && code == 1, "vue impossible : code de sortie 1 (reçu " + std::to_string(code) + ")");

    std::string erreur;
    char morceau[256];
    DWORD lus = 0;
    // Read only when the process has ended; with a live writer, ReadFile could block without any
    // bound.
    while (fini && ReadFile(lecture, morceau, sizeof(morceau), &lus, nullptr) && lus > 0)
        erreur.append(morceau, lus);
    CloseHandle(lecture);
    verifier(erreur.find("Failed to create view controller.") != std::string::npos,
             "vue impossible : « Failed to create view controller. » sur la sortie d'erreur (reçu « " +
                 erreur + " »)");
    if (crochetPose)
        UnhookWindowsHookEx(crochetPose);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::printf("usage : sonde_talvo TALVO_EXE CROCHET_DLL\n");
        return 2;
    }
    // Must come before any window or DPI is measured: without it, Windows would give this process
    // scaled coordinates and the placement check would fail on a scaled screen.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    iconesEtManifeste(argv[1]);
    version(argv[1]);
    // Must precede the first launch, so that the window is placed on a desktop already set up.
    attendreBureau();
    fenetreEtFermeture(argv[1]);
    vueImpossible(argv[1], argv[2]);
    std::printf("%d passed, %d failed\n", reussis, echoues);
    // Exit code 2 is kept for wrong usage, apart from 1 for failed checks.
    return echoues == 0 ? 0 : 1;
}
