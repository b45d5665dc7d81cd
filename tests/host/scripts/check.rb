# Shared by the host scripts: a failed check raises, which makes sketchup-sim exit with 1.
def check(condition, message)
  raise "check failed: #{message}" unless condition
end

def check_equal(expected, actual, message)
  raise "check failed: #{message}: expected #{expected.inspect}, got #{actual.inspect}" unless expected == actual
end

# Turns the host's loop until the block holds, for at most `seconds`: every script waits through this for
# what it means, never for a time, and fails naming what never came.
def wait_for(what, seconds = 5, &condition)
  check(Hostsim.run_until(seconds, &condition), "#{what}: not so after #{seconds} s")
end

# Turns the loop until the extension's timer, whose ticks start its runs and poll the model, has ticked
# `count` more times: a check that nothing more happens waits for this, not for a time.
def ticks(count)
  unless $limnex_ticks
    $limnex_ticks = 0
    LimnexEx.singleton_class.prepend(Module.new do
      def onTimer(...)
        $limnex_ticks += 1
        super
      end
    end)
  end
  target = $limnex_ticks + count
  wait_for("#{count} ticks of the extension's timer") { $limnex_ticks >= target }
end

def user_folder
  Dir.glob(File.join(ENV.fetch('HOME'), '**', 'LimnexEx')).find { |f| File.directory?(File.join(f, 'tmp')) }
end

def extension_log
  File.read(File.join(user_folder, 'tmp', 'LimnexEx.log'))
end

# The trail of the test module since the last call.
def take_trail
  trail = ($limnex_trail || []).dup
  $limnex_trail&.clear
  trail
end
