# fish completion for lockmere-cli and lockmere: the switches, then file names.
# "/passfile:" and "/masterpassfile:" complete the path after the colon.

function __lockmere_password_file
    set -l token (commandline -ct)
    string match -qri '^/(master)?passfile:' -- $token; or return
    set -l head (string replace -r ':.*' ':' -- $token)
    set -l path (string replace -r '^[^:]*:' '' -- $token)
    test -z "$path"; and printf '%s\t%s\n' $head- 'standard input'
    for p in (__fish_complete_path $path)
        echo $head$p
    end
end

for command in lockmere-cli lockmere
    complete -c $command -a '/des' -d 'DES for the files that follow'
    complete -c $command -a '/idea' -d 'IDEA for the files that follow'
    complete -c $command -a '/3xdes' -d 'Triple-DES for the files that follow'
    complete -c $command -a '/open' -d 'Open each decrypted file in its application'
    complete -c $command -a '/print' -d 'Print each decrypted file'
    complete -c $command -a '/encrypt /decrypt' -d 'Cancel a preceding /open or /print'
    complete -c $command -a '/usekeyfile' -d 'Store the passwords in the password database'
    complete -c $command -a '/pass:' -d 'The file password (seen in the process list)'
    complete -c $command -a '/masterpass:' -d 'The master password (seen in the process list)'
    complete -c $command -a '/passfile:' -d 'The file password from the first line of a file'
    complete -c $command -a '/masterpassfile:' -d 'The master password from the first line of a file'
    complete -c $command -a '(__lockmere_password_file)'
end
complete -c lockmere-cli -l help -d 'Show the usage'
complete -c lockmere-cli -l version -d 'Show the version'
