# Sourced by the bench programs' tests.
#
# make_install_copy STAGE FOLDER: FOLDER becomes a copy of the install folder
# STAGE for a test to run in: the game and STAGE's folders linked, but
# TrainingSet/ and LapTimes/ its own and empty, so the files a run writes
# there are the copy's.
make_install_copy() {
	local stage=$1 folder=$2 entry
	mkdir -p "$folder/TrainingSet" "$folder/LapTimes" || return 1
	for entry in "$stage"/*; do
		case $(basename "$entry") in
		TrainingSet | LapTimes) ;;
		zandrift) ln -s "$entry" "$folder/" ;;
		*) [ -d "$entry" ] && ln -s "$entry" "$folder/" ;;
		esac
	done
	return 0
}
