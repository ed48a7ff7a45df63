#pragma once

namespace kova::shell
{
class WindowRegistry;
}

namespace kova::resources
{

// Registers the reviews, companies and download sections windows (frmReviews,
// frmCompany, frmSections) with the main window's registry: how each is made
// and wired to its host, and the commands of the last two
// (shell::CompanyCommands, shell::SectionsCommands).
void registerResourcesWindows(shell::WindowRegistry &windows);

} // namespace kova::resources
