#pragma once
// The texts of the update flow, as the user reads them.

namespace vrel {

inline constexpr char UPDATE_ALREADY_RUNNING[] = "Uma verificação ou atualização já está em andamento.";
inline constexpr char UPDATER_UNAVAILABLE[] = "Não foi possível preparar a atualização.";
inline constexpr char UPDATE_CHECK_FAILED[] =
    "Não foi possível verificar a versão. Confira sua conexão e tente novamente pelo menu Aplicativo.";
inline constexpr char UPDATE_NONE[] = "Você está na versão atual.";
inline constexpr char UPDATE_QUESTION_TITLE[] = "Atualização Vrel Quivra";
inline constexpr char UPDATE_QUESTION_BEFORE_VERSION[] = "Versão ";
inline constexpr char UPDATE_QUESTION_AFTER_VERSION[] =
    " disponível. Salve seu trabalho antes de instalar. Instalar e reiniciar agora?";
inline constexpr char UPDATE_ACCEPT[] = "Instalar";
inline constexpr char UPDATE_REFUSE[] = "Agora não";
// Follows the main window's own title (PRODUCT_NAME) while the package is fetched and installed.
inline constexpr char UPDATE_DOWNLOADING_TITLE_SUFFIX[] = " — Baixando atualização…";
inline constexpr char UPDATE_INSTALL_FAILED[] =
    "A atualização não foi instalada. Download ou assinatura inválida. A versão atual foi preservada.";
// A diagnostic line only, followed by the cause: the new program file is in place, starting it failed.
inline constexpr char UPDATE_RELAUNCH_FAILED[] = "A nova versão foi instalada, mas não pôde ser iniciada: ";
// Diagnostic lines (core/ground/diagnostic_line.h): a title that could not be set.
inline constexpr char UPDATE_PROGRESS_TITLE_UNAVAILABLE[] = "Título de progresso indisponível";
inline constexpr char UPDATE_TITLE_RESTORE_UNAVAILABLE[] = "Título da Quivra indisponível";

} // namespace vrel
