// The PowerShell completion script.
#include "cli/completion_script_text.h"
#include "cli/completion_scripts.h"

namespace tessarow::cli {
namespace {

// `text` inside PowerShell single quotes (a quote is doubled).
std::string PowerShellSingleQuoted(std::string_view text) {
  // PowerShell single-quoted strings take every character literally except the quote itself, which
  // is written twice; for example, it's becomes 'it''s'. Backslashes and dollar signs need
  // nothing.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  quoted += '\'';
  return quoted;
}

// @PROG@ program name, @PROGQ@ the same quoted, @ID@ identifier form,
// @REQ@ request command.
constexpr std::string_view kPowerShellScript = R"SCRIPT(# powershell completion for @PROG@                        -*- shell-script -*-
#
# Load it with:   @PROG@ completion powershell | Out-String | Invoke-Expression

# Appends one line to $env:BASH_COMP_DEBUG_FILE, when set.
function __@ID@_trace {
    param([string]$Message)
    if ($env:BASH_COMP_DEBUG_FILE) {
        Add-Content -LiteralPath $env:BASH_COMP_DEBUG_FILE -Value $Message
    }
}

# A word as PowerShell must see it on the command line.
function __@ID@_quote {
    param([string]$Word)
    if ($Word -match '[\s''"`$(){}\[\];,|&<>@#]') {
        return "'" + $Word.Replace("'", "''") + "'"
    }
    return $Word
}

Register-ArgumentCompleter -Native -CommandName @PROGQ@ -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)

    __@ID@_trace ''
    __@ID@_trace "== @PROG@: line [$($CommandAst.Extent.Text)] cursor $CursorPosition"

    # The words before the cursor; the first is the program as typed, and
    # the one under the cursor is replaced by $WordToComplete.
    $elements = @($CommandAst.CommandElements | Where-Object { $_.Extent.StartOffset -lt $CursorPosition } |
        ForEach-Object {
            $text = if ($_ -is [System.Management.Automation.Language.StringConstantExpressionAst]) { $_.Value } else { $_.Extent.Text }
            [pscustomobject]@{ Text = $text; End = $_.Extent.EndOffset }
        })
    $program = $elements[0].Text
    $ask = [System.Collections.Generic.List[string]]::new()
    for ($i = 1; $i -lt $elements.Count; $i++) {
        if ($WordToComplete -and $elements[$i].End -ge $CursorPosition) { break }
        $ask.Add($elements[$i].Text)
    }
    $ask.Add($WordToComplete)

    # Before 7.3 PowerShell drops empty arguments to programs; quote them.
    $version = $PSVersionTable.PSVersion
    $legacy = $version.Major -lt 7 -or ($version.Major -eq 7 -and $version.Minor -lt 3) -or
        $PSNativeCommandArgumentPassing -eq 'Legacy'
    $passed = foreach ($word in $ask) { if ($legacy -and $word -eq '') { '""' } else { $word } }

    __@ID@_trace "run: $program @REQ@ $($ask -join ' ')"
    $out = @(& $program @REQ@ @passed 2>$null)
    __@ID@_trace "got: $($out -join ' | ')"

    # The last line is ":" and the directive; the lines above it are
    # candidates, each a word with an optional tab and description.
    $directive = 0
    if ($out.Count -gt 0 -and $out[-1] -match '^:(\d+)$') {
        $directive = [int]$Matches[1]
        $out = @($out | Select-Object -First ($out.Count - 1))
    }
    __@ID@_trace "directive: $directive"
    if ($directive -band 1) {
        __@ID@_trace 'the program reported an error: nothing to offer'
        return
    }

    # For "--flag=value" the candidates stand for the value alone.
    $lead = ''
    $value = $WordToComplete
    if ($WordToComplete -match '^(-[^=]*=)(.*)$') {
        $lead = $Matches[1]
        $value = $Matches[2]
    }

    $candidates = @($out | Where-Object { $_ -ne '' } | ForEach-Object {
        $word, $description = $_ -split "`t", 2
        [pscustomobject]@{ Word = $word; Description = $description }
    })

    if ($directive -band 8) {
        $extensions = @($candidates | ForEach-Object { '.' + $_.Word })
        __@ID@_trace "file names ending in: $($extensions -join ' ')"
        Get-ChildItem -Path "$value*" -ErrorAction Ignore |
            Where-Object { $_.PSIsContainer -or $extensions -contains $_.Extension } |
            ForEach-Object {
                $name = Resolve-Path -Relative -LiteralPath $_.FullName
                [System.Management.Automation.CompletionResult]::new((__@ID@_quote "$lead$name"), $name, 'ProviderItem', $name)
            }
        return
    }
    if ($directive -band 16) {
        __@ID@_trace 'directory names'
        Get-ChildItem -Path "$value*" -Directory -ErrorAction Ignore | ForEach-Object {
            $name = Resolve-Path -Relative -LiteralPath $_.FullName
            [System.Management.Automation.CompletionResult]::new((__@ID@_quote "$lead$name"), $name, 'ProviderContainer', $name)
        }
        return
    }

    if ($candidates.Count -eq 0) {
        # With nothing returned PowerShell completes file names itself.
        if ($directive -band 4) {
            __@ID@_trace 'no candidates and no file names'
            if ($WordToComplete) {
                [System.Management.Automation.CompletionResult]::new($WordToComplete, $WordToComplete, 'ParameterValue', $WordToComplete)
            }
        } else {
            __@ID@_trace 'file names'
        }
        return
    }

    # PowerShell never adds a space after a completion, so the no-space bit
    # needs nothing here.
    __@ID@_trace "offered: $(($candidates | ForEach-Object { $_.Word }) -join ' ')"
    foreach ($candidate in $candidates) {
        if (-not $candidate.Word.StartsWith($value, [System.StringComparison]::Ordinal)) { continue }
        $tip = if ($candidate.Description) { $candidate.Description } else { $candidate.Word }
        [System.Management.Automation.CompletionResult]::new((__@ID@_quote "$lead$($candidate.Word)"), $candidate.Word, 'ParameterValue', $tip)
    }
}
)SCRIPT";

}  // namespace

// Produces the PowerShell script for `name`, meant to be piped through Out-String into
// Invoke-Expression. It registers a native argument completer that rebuilds the words before the
// cursor from the command's syntax tree and runs the request command with them and the current
// word. It reads the trailing ":N" line as the directive. Each returned candidate gets any
// "--flag=" part of the current word in front, and is re-quoted by the script's quote helper when
// it holds blanks or characters PowerShell treats specially.
std::string PowerShellCompletionScript(std::string_view name, bool descriptions) {
  // The identifier form names the __ID_trace and __ID_quote helpers; for example, "tool.exe" gives
  // __tool_exe_trace, so scripts for several programs can be loaded side by side.
  const std::string id = ShellIdentifier(name);
  // The quoted name is what -CommandName receives, so a name with spaces or $ stays one literal
  // word.
  const std::string quoted = PowerShellSingleQuoted(name);
  // With descriptions true, the script runs __complete and uses each description as the
  // candidate's tooltip; with false, it runs __completeNoDesc and falls back to the word itself as
  // the tooltip.
  return FillTemplate(kPowerShellScript, {{"@PROGQ@", quoted},
                                          {"@PROG@", name},
                                          {"@ID@", id},
                                          {"@REQ@", CompletionRequestName(descriptions)}});
}

}  // namespace tessarow::cli
