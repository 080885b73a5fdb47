"""What a user of man and bash sees of rtspurl's manual page and completion, read with the real
programs: shared by the test of the build's files and the test of the installed package."""
import os
import re
import subprocess

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
SECTIONS = ["NOME", "SINOPSE", "DESCRIÇÃO", "OPÇÕES", "EXEMPLOS", "CÓDIGOS DE SAÍDA"]


def help_options(rtspurl):
    """Every option rtspurl's own --help names, with its dashes."""
    text = subprocess.run(rtspurl + ["--help"], capture_output=True, text=True, check=True,
                          timeout=60).stdout
    return sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z-]*[a-z](?![\w-])", text)))


def short_names(rtspurl):
    """The manufacturers' short names, as --listar gives them: "(hikvision)"."""
    text = subprocess.run(rtspurl + ["--listar"], capture_output=True, text=True, check=True,
                          timeout=60).stdout
    return re.findall(r"\(([a-z0-9-]+)\)", text)


def render_manual(page, *, path=True):
    """The page as man shows it at 80 columns, and groff's warnings. With path=False, `page` is
    a name man looks up on its own MANPATH."""
    env = dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", LANG="C.UTF-8")
    args = ["man", "--warnings", "-E", "UTF-8"] + (["-l", str(page)] if path else [page])
    done = subprocess.run(args, capture_output=True, text=True, env=env, timeout=60)
    # No bold or underline: plain text.
    return re.sub(r".\x08", "", done.stdout), done.stderr, done.returncode


def complete(words, *, script=None, cwd=None, env=None):
    """What bash offers for the last of `words` ("" for a new word), as bash-completion runs the
    function registered for rtspurl: `script` sourced, or else the one bash-completion loads
    from its completions folder on demand."""
    load = f'source "{script}"' if script else "_completion_loader rtspurl"
    words_text = " ".join("'" + w.replace("'", "'\\''") + "'" for w in words)
    program = f"""
source {BASH_COMPLETION}
{load}
registered=$(complete -p rtspurl) || exit 3
function=${{registered#*-F }}; function=${{function%% *}}
COMP_WORDS=({words_text}); COMP_CWORD=$(( ${{#COMP_WORDS[@]}} - 1 ))
COMP_LINE="${{COMP_WORDS[*]}}"; COMP_POINT=${{#COMP_LINE}}
"$function" rtspurl "${{COMP_WORDS[-1]}}" "${{COMP_WORDS[-2]}}"
printf '%s\\n' "${{COMPREPLY[@]}}"
"""
    done = subprocess.run(["bash", "--norc", "--noprofile", "-c", program], capture_output=True,
                          text=True, cwd=cwd, env=env, timeout=60)
    if done.returncode != 0:
        raise AssertionError(f"bash ended with {done.returncode}: {done.stderr}")
    return [line for line in done.stdout.splitlines() if line]
